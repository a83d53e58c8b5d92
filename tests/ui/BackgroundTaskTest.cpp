#include "BackgroundTaskTest.h"

#include "BackgroundTask.h"
#include "QtPrompter.h"

#include <QApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <thread>

// The work reads for a long while: the progress window appears over its window, shows the share
// read without a count, keeps the window from being closed, and a click on its 取消 stops the
// work at its next report.
void BackgroundTaskTest::cancelInTheProgressWindowReachesTheWork()
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    QtPrompter prompter;
    const QString reading = QStringLiteral("正在读取“全年考勤.xlsx”……");

    QString shownLabel;
    bool closed = true;
    bool clicked = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, &window, [&] {
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (clicked || !dialog || !dialog->isVisible() || dialog->value() < 10)
            return;
        shownLabel = dialog->labelText();
        closed = window.close();
        dialog->grab().save(QStringLiteral("/tmp/lumora-background-task-progress.png"));
        QPushButton* cancel = dialog->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        clicked = true;
    });
    watch.start(20);

    int reports = 0;
    const bool stopped
        = BackgroundTask(prompter, &window, QStringLiteral("导入"), reading).Run<bool>([&](TaskProgress& progress) {
              // Twenty seconds at most: far longer than the window takes to show.
              for (reports = 0; reports < 4000; ++reports) {
                  if (!progress.ReportShare(reading, reports, 4000))
                      return true;
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
              return false;
          });

    QVERIFY(clicked);
    QVERIFY(stopped);
    QVERIFY(reports < 4000);
    QCOMPARE(shownLabel, reading);
    QVERIFY(!closed);
    QVERIFY(window.isVisible());
}
