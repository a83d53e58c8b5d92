// The backup commands of the 文件 menu, clicked as a person clicks them, the automatic backups at
// exit and at start, and what a start says of a restore cut short.

#include "BackupCommands.h"

#include "BackupArchive.h"
#include "BackupSettings.h"
#include "BackupWriter.h"
#include "DatabaseEdits.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "ProgramState.h"
#include "RecordBrowser.h"
#include "RestoreJournal.h"
#include "Storage.h"
#include "StoredRows.h"
#include "TestApplication.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

// A fixed clock, installed in init through SetClock, so every backup name and suggested path that
// carries a date or time can be compared as exact text.
const QDateTime kNow(QDate(2025, 3, 7), QTime(18, 30));
// Six placeholders for one attendance row; AddAttendance binds the six values in column order.
const QString kAttendance = QStringLiteral("insert into 考勤管理 values (?, ?, ?, ?, ?, ?)");

// Saves what a window looks like when LUMORA_SCREENSHOT_DIR names a folder, for a look.
void Keep(QWidget& window, const QString& name)
{
    // grab renders the widget even when no folder is set, so a dialog that cannot be drawn still
    // fails the check; a QVERIFY here only returns from this helper, not from the calling test.
    const QImage picture = window.grab().toImage();
    QVERIFY(!picture.isNull());
    // An unset or empty variable skips the save, so the picture is then only checked, never
    // written.
    const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
    if (!directory.isEmpty())
        QVERIFY(picture.save(directory + u'/' + name + QStringLiteral(".png")));
}

} // namespace

// Each test starts from a fresh program state and window made in init and torn down in cleanup,
// while the fixture is prepared once for the whole class.
class BackupCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The archives written and opened later in these tests pass this same version string, so
        // the two must stay equal.
        QCoreApplication::setApplicationVersion(QStringLiteral("0.1"));
        QStringList failures;
        // Prepare collects its problems in failures, which are shown one per line if it fails.
        QVERIFY2(m_fixture.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    void init()
    {
        // The prompter queues answers given with pushText and records every prompt in calls(); the
        // runner runs pushed handlers against each modal dialog and records their titles.
        m_state = m_fixture.Start();
        QVERIFY(m_state);
        m_prompter = m_fixture.Prompter();
        m_runner = m_fixture.Runner();
        m_window = m_fixture.OpenWindow();
        // With the clock fixed, backups named from the time are predictable.
        m_window->Backups().SetClock([] { return kNow; });
        m_window->resize(1024, 700);
        m_window->show();
        // Clicks on the menu bar only reach a window that is mapped and exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // A new folder outside the data root per test; replacing the pointer in the next init
        // removes the previous folder.
        m_outside = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        // The pointer is cleared so no later test reaches the window of an earlier run.
        m_fixture.Stop();
        m_window = nullptr;
    }

    // The records the program just showed are not held open: the backup takes every file.
    void backingUpWritesAVerifiedArchiveOfEverything()
    {
        AddAttendance(SemesterDirectory(), 3);
        QVERIFY(m_window->SelectNavigationItem(QStringLiteral("考勤管理")));
        const QString archive = m_outside->filePath(QStringLiteral("全部数据"));
        // The answer leaves out .zip; the command adds it, as the expected message and the opened
        // archive both show.
        m_prompter->pushText(archive);
        ChooseFromFileMenu(QStringLiteral("备份全部数据"));

        const std::vector<PromptCall>& calls = m_prompter->calls();
        // Three prompts in order: the save dialog, the progress, then the closing message.
        QCOMPARE(calls.size(), size_t(3));
        QCOMPARE(calls[0].kind, PromptCall::Kind::SaveFile);
        // The suggested file sits in backup/ under the data root, named from the fixed clock's
        // date.
        QCOMPARE(calls[0].directory, Root() + QStringLiteral("/backup/Lumora备份-2025-03-07.zip"));
        QCOMPARE(calls[0].filters, QStringList {QStringLiteral("备份文件（*.zip）")});
        QCOMPARE(calls[1].kind, PromptCall::Kind::Progress);
        QCOMPARE(calls[2].title, QStringLiteral("系统提示"));
        QCOMPARE(calls[2].icon, MessageIcon::Information);
        QVERIFY2(calls[2].text.startsWith(QStringLiteral("全部数据已备份到：\n%1.zip\n\n共 ").arg(archive)),
                 qPrintable(calls[2].text));

        BackupArchive written(archive + QStringLiteral(".zip"));
        QString error;
        // Open takes the version and Verify checks the contents; a null progress is passed since
        // nothing is shown.
        QVERIFY2(written.Open(QStringLiteral("0.1"), error) && written.Verify(nullptr, error), qPrintable(error));
        QStringList paths;
        for (const BackupManifest::File& file : written.Manifest().files)
            paths << file.path;
        // The expected paths cover files at the root, in subfolders and in a semester, so a backup
        // that skipped the data the window had just shown would fail here.
        for (const char* path : {"customer/user.mdb", "database/term.mdb", "set.ini", "simple/学生信息模板.xls",
                                 "ePack/第一学期/database/default.mdb", "ePack/第一学期/database/permission.mdb"})
            QVERIFY2(paths.contains(QString::fromUtf8(path)), path);
    }

    void aBackupIsNotKeptAmongTheData()
    {
        // A target inside the data root is refused before anything is written.
        m_prompter->pushText(Root() + QStringLiteral("/simple/备份.zip"));
        ChooseFromFileMenu(QStringLiteral("备份全部数据"));
        QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("系统提示"));
        QVERIFY(m_prompter->lastMessage()->text.startsWith(QStringLiteral("请把备份保存在数据文件夹以外")));
        QVERIFY(!QFile::exists(Root() + QStringLiteral("/simple/备份.zip")));
    }

    void onlyTheAdministratorBacksUpOrRestores()
    {
        // Changing only the group to a non-administrator one; each of the three items must then
        // give exactly one prompt, the refusal, and open no dialog.
        m_state->user.group = QStringLiteral("教师");
        for (const QString& item :
             {QStringLiteral("备份全部数据"), QStringLiteral("从备份恢复"), QStringLiteral("自动备份设置…")}) {
            m_prompter->clear();
            ChooseFromFileMenu(item);
            QCOMPARE(m_prompter->calls().size(), size_t(1));
            QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("权限不足，请以管理员登录后，再进行相关操作！"));
        }
        // titles() lists every modal dialog the runner saw, so empty means none opened.
        QVERIFY(m_runner->titles().isEmpty());
    }

    // The dialog shows the backup's semesters with their records; the whole data comes back, the
    // data as it was is kept first, and the program ends to start afresh.
    void restoringShowsWhatTheBackupHoldsAndRestarts()
    {
        AddAttendance(SemesterDirectory(), 2);
        const QString archive = BackUpWithTheLibrary();
        // The rows are deleted after the backup, so finding 2 rows again proves they came from the
        // archive.
        QVERIFY(
            RunStatement(Database(SemesterDirectory()), QString(), QStringLiteral("delete from 考勤管理")).isEmpty());

        QSignalSpy ending(m_window, &MainWindow::quitRequested);
        m_prompter->pushText(archive);
        // The handler runs when the restore dialog opens modally, checks what it shows and clicks
        // restore.
        m_runner->push([&](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("从备份恢复"));
            auto* records = dialog.findChild<QTableWidget*>(QStringLiteral("表格_学期记录"));
            QVERIFY(records);
            // One row per semester in the backup; column 2 counts the 2 attendance rows, while
            // column 1 shows 0 for a table left empty.
            QCOMPARE(records->rowCount(), 1);
            QCOMPARE(records->item(0, 0)->text(), QStringLiteral("第一学期"));
            QCOMPARE(records->horizontalHeaderItem(2)->text(), QStringLiteral("考勤管理"));
            QCOMPARE(records->item(0, 2)->text(), QStringLiteral("2"));
            QCOMPARE(records->item(0, 1)->text(), QStringLiteral("0"));
            QVERIFY(dialog.findChild<QRadioButton*>(QStringLiteral("单选框_全部数据"))->isChecked());
            Keep(dialog, QStringLiteral("restore-dialog"));
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("按钮_恢复")), Qt::LeftButton);
        });
        ChooseFromFileMenu(QStringLiteral("从备份恢复"));

        QCOMPARE(m_runner->remainingHandlers(), 0);
        const PromptCall done = *m_prompter->lastMessage();
        QCOMPARE(done.title, QStringLiteral("系统提示"));
        // The pre-restore copy is named with the date and the fixed clock's hours, minutes and
        // seconds.
        const QString kept = Root() + QStringLiteral("/backup/恢复前备份-2025-03-07-183000.zip");
        QCOMPARE(done.text,
                 QStringLiteral("全部数据已从备份恢复。\n恢复之前的数据保存在：\n%1\n\n"
                                "Lumora 现在重新启动，请重新登录。")
                     .arg(kept));
        QVERIFY(m_window->RestartRequested());
        // The window asks to quit exactly once so the program can start afresh.
        QCOMPARE(ending.count(), 1);
        QCOMPARE(StoredRows(Database(SemesterDirectory()), QString(), QStringLiteral("select * from 考勤管理")).size(),
                 2);
        QVERIFY(QFile::exists(kept));
    }

    void oneSemesterAloneLeavesTheOthersAsTheyAre()
    {
        // A second semester is prepared and given 4 rows against the first's 2, and both are
        // emptied after the backup, so each count shows which semester came back.
        const QString second = m_state->paths.SemesterDirectory(QStringLiteral("第二学期"));
        QVERIFY(Storage::PrepareSemester(*m_state, second).isEmpty());
        AddAttendance(SemesterDirectory(), 2);
        AddAttendance(second, 4);
        const QString archive = BackUpWithTheLibrary();
        for (const QString& semester : {SemesterDirectory(), second})
            QVERIFY(RunStatement(Database(semester), QString(), QStringLiteral("delete from 考勤管理")).isEmpty());

        m_prompter->pushText(archive);
        m_runner->push([&](QDialog& dialog) {
            auto* alone = dialog.findChild<QRadioButton*>(QStringLiteral("单选框_单个学期"));
            auto* semesters = dialog.findChild<QComboBox*>(QStringLiteral("组合框_学期"));
            // The semester list stays disabled until the single-semester choice is picked.
            QVERIFY(!semesters->isEnabled());
            // The click lands 8 pixels from the left edge, on the button's indicator, as a person
            // would click it.
            QTest::mouseClick(alone, Qt::LeftButton, {}, QPoint(8, alone->height() / 2));
            QVERIFY(alone->isChecked());
            QVERIFY(semesters->isEnabled());
            QCOMPARE(semesters->currentText(), QStringLiteral("第一学期"));
            semesters->setFocus();
            // One step down moves the selection from the first semester to the second.
            QTest::keyClick(semesters, Qt::Key_Down);
            QCOMPARE(semesters->currentText(), QStringLiteral("第二学期"));
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("按钮_恢复")), Qt::LeftButton);
        });
        ChooseFromFileMenu(QStringLiteral("从备份恢复"));

        QVERIFY(m_prompter->lastMessage()->text.startsWith(QStringLiteral("学期“第二学期”已从备份恢复。")));
        QVERIFY(m_window->RestartRequested());
        QCOMPARE(StoredRows(Database(second), QString(), QStringLiteral("select * from 考勤管理")).size(), 4);
        // The first semester stays at 0 rows: restoring one semester leaves the others as they
        // are.
        QCOMPARE(StoredRows(Database(SemesterDirectory()), QString(), QStringLiteral("select * from 考勤管理")).size(),
                 0);
    }

    void aDamagedBackupIsRefusedWithItsReason()
    {
        const QString archive = m_outside->filePath(QStringLiteral("坏的.zip"));
        QFile damaged(archive);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // 4096 bytes of the letter x, not an archive, so opening it fails as damaged.
        damaged.write(QByteArray(4096, 'x'));
        damaged.close();
        m_prompter->pushText(archive);
        ChooseFromFileMenu(QStringLiteral("从备份恢复"));
        const PromptCall refusal = *m_prompter->lastMessage();
        QCOMPARE(refusal.title, QStringLiteral("出错啦"));
        QCOMPARE(refusal.icon, MessageIcon::Warning);
        QVERIFY2(refusal.text.startsWith(QStringLiteral("数据没有恢复，现有的数据保持原样。\n原因：备份文件已损坏")),
                 qPrintable(refusal.text));
        // The refusal comes before the dialog and no restart is asked for.
        QVERIFY(m_runner->titles().isEmpty());
        QVERIFY(!m_window->RestartRequested());
    }

    void cancellingTheRestoreChangesNothing()
    {
        const QString archive = BackUpWithTheLibrary();
        m_prompter->pushText(archive);
        m_runner->push([](QDialog& dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("按钮_取消")), Qt::LeftButton);
        });
        ChooseFromFileMenu(QStringLiteral("从备份恢复"));
        QCOMPARE(m_prompter->calls().size(), size_t(1)); // the file dialog alone
        QVERIFY(!m_window->RestartRequested());
        // An empty backup folder shows no pre-restore copy was made after cancelling.
        QVERIFY(QDir(Root() + QStringLiteral("/backup")).entryList(QDir::Files).isEmpty());
    }

    // Turned off, or sent to a folder on a stick; a folder among the data is refused.
    void theSettingsChooseWhetherAndWhere()
    {
        const QString stick = m_outside->filePath(QStringLiteral("U盘"));
        QVERIFY(QDir().mkpath(stick));
        // Two answers for two clicks on the folder button: first a folder inside the data root,
        // which is refused, then the folder outside it.
        m_prompter->pushText(Root() + QStringLiteral("/textbook"));
        m_prompter->pushText(stick);
        m_runner->push([&](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("自动备份设置"));
            auto* automatic = dialog.findChild<QCheckBox*>(QStringLiteral("复选框_自动备份"));
            auto* folder = dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_备份文件夹"));
            auto* choose = dialog.findChild<QPushButton*>(QStringLiteral("按钮_选择文件夹"));
            QVERIFY(automatic->isChecked());
            QCOMPARE(folder->text(), Root() + QStringLiteral("/backup"));
            // Clicking near the left edge unticks automatic backups.
            QTest::mouseClick(automatic, Qt::LeftButton, {}, QPoint(8, automatic->height() / 2));
            QVERIFY(!automatic->isChecked());
            QTest::mouseClick(choose, Qt::LeftButton);
            QVERIFY(m_prompter->lastMessage()->text.startsWith(QStringLiteral("备份文件夹不能放在数据文件夹里面")));
            // A refused folder leaves the field at its previous value.
            QCOMPARE(folder->text(), Root() + QStringLiteral("/backup"));
            QTest::mouseClick(choose, Qt::LeftButton);
            QCOMPARE(folder->text(), stick);
            Keep(dialog, QStringLiteral("backup-settings"));
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("按钮_确定")), Qt::LeftButton);
            // The settings are saved only when the dialog is accepted, which Load then confirms.
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        });
        ChooseFromFileMenu(QStringLiteral("自动备份设置…"));
        QCOMPARE(m_runner->remainingHandlers(), 0);
        const BackupSettings saved = BackupSettings::Load(m_state->paths.settingsIni);
        QVERIFY(!saved.automatic);
        QCOMPARE(saved.folder, stick);

        // With automatic backups off, neither the exit backup nor the start backup writes anything
        // into the chosen folder.
        m_window->Backups().BackUpAtExit(nullptr);
        m_window->Backups().BackUpIfDue(nullptr);
        QVERIFY(QDir(stick).isEmpty());
    }

    // At start when the latest is a day old, and at every exit; into the data folder's backup/.
    void automaticBackupsAtStartAndAtExit()
    {
        BackupCommands& backups = m_window->Backups();
        const QDir folder(Root() + QStringLiteral("/backup"));
        // With no earlier backup in the folder, the start backup is due and one archive is
        // written.
        backups.BackUpIfDue(nullptr);
        QCOMPARE(folder.entryList(QDir::Files), QStringList {QStringLiteral("自动备份-2025-03-07-183000.zip")});
        // 23 hours on is less than a day since the latest backup, so the next start check writes
        // nothing, while the exit backup still writes a second archive named from the advanced
        // clock.
        backups.SetClock([] { return kNow.addSecs(23 * 3600); });
        backups.BackUpIfDue(nullptr);
        QCOMPARE(folder.entryList(QDir::Files).size(), 1);
        backups.BackUpAtExit(nullptr);
        QCOMPARE(folder.entryList(QDir::Files),
                 (QStringList {QStringLiteral("自动备份-2025-03-07-183000.zip"),
                               QStringLiteral("自动备份-2025-03-08-173000.zip")}));
        // Every recorded prompt is a progress, so successful automatic backups show no message.
        for (const PromptCall& call : m_prompter->calls()) {
            QCOMPARE(call.kind, PromptCall::Kind::Progress);
            QCOMPARE(call.title, QStringLiteral("自动备份"));
        }
    }

    void aFailedAutomaticBackupSaysWhy()
    {
        // Default settings apart from a folder that is never created, which the exit backup must
        // report by its path.
        BackupSettings settings;
        settings.folder = m_outside->filePath(QStringLiteral("拔掉的U盘"));
        QVERIFY(settings.Save(m_state->paths.settingsIni));
        m_window->Backups().BackUpAtExit(nullptr);
        const PromptCall failure = *m_prompter->lastMessage();
        QCOMPARE(failure.title, QStringLiteral("出错啦"));
        QCOMPARE(failure.text,
                 QStringLiteral("自动备份没有完成。\n原因：备份文件夹“%1”不存在（如果它在U盘或移动硬盘上，请先插上）")
                     .arg(settings.folder));
    }

    void aStartSaysWhatBecameOfARestoreCutShort()
    {
        // The journal works under the data root; its folders are created here to look like a
        // restore left part way.
        RestoreJournal journal(Root());
        // A restored folder with no committed state written means the restore stopped before
        // taking effect: the data stays as before and the work folder is removed.
        QVERIFY(QDir().mkpath(journal.RestoredFolder() + QStringLiteral("/database")));
        QVERIFY(BackupCommands::FinishInterruptedRestore(*m_prompter, Root()));
        QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("出错啦"));
        QCOMPARE(m_prompter->lastMessage()->text,
                 QStringLiteral(
                     "数据没有从备份恢复。\n原因：上次恢复时程序中途退出了。数据保持恢复之前的样子，可以再恢复一次。"));
        QVERIFY(!QFile::exists(journal.WorkFolder()));

        // With the replaced folder present and the state written as committed, the restored data
        // is reported as in place, and the work folder is again removed.
        QVERIFY(QDir().mkpath(journal.ReplacedFolder()));
        QString error;
        QVERIFY(journal.Write(RestoreJournal::State::Committed, error));
        QVERIFY(BackupCommands::FinishInterruptedRestore(*m_prompter, Root()));
        QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("上次从备份恢复的数据已经就位。"));
        QVERIFY(!QFile::exists(journal.WorkFolder()));

        m_prompter->clear();
        // With nothing left of a restore, the call still returns true and shows no prompt.
        QVERIFY(BackupCommands::FinishInterruptedRestore(*m_prompter, Root()));
        QVERIFY(m_prompter->calls().empty());
    }

private:
    QString Root() const { return m_state->paths.root; }
    QString SemesterDirectory() const { return m_state->paths.SemesterDirectory(QStringLiteral("第一学期")); }
    static QString Database(const QString& semester) { return semester + QStringLiteral("/database/default.mdb"); }

    static void AddAttendance(const QString& semester, int rows)
    {
        // Each row binds an id of 1, a numbered name, row + 1, a date on day row + 1, and two text
        // values; RunStatement returns an empty string on success.
        for (int row = 0; row < rows; ++row) {
            QCOMPARE(RunStatement(Database(semester), QString(), kAttendance,
                                  {1, QStringLiteral("学生%1").arg(row), row + 1, QDate(2025, 3, row + 1),
                                   QStringLiteral("迟到"), QStringLiteral("堵车")}),
                     QString());
        }
    }

    // Writes an archive of the window's own backup source, dated a day before the fixed clock,
    // outside the data root; a failure only warns, so the test fails later when the archive is
    // opened.
    QString BackUpWithTheLibrary()
    {
        const QString archive = m_outside->filePath(QStringLiteral("之前.zip"));
        BackupWriter writer(m_window->Backups().Source());
        QString error;
        if (!writer.Write(archive, QStringLiteral("0.1"), kNow.addDays(-1), nullptr, error))
            qWarning("%s", qPrintable(error));
        return archive;
    }

    // Opens the 文件 menu with a click on the menu bar, and clicks the item.
    void ChooseFromFileMenu(const QString& text)
    {
        // The menu is found by its text including the accelerator marker; if several actions
        // matched, the last would be used.
        QMenuBar* bar = m_window->menuBar();
        QAction* fileMenu = nullptr;
        for (QAction* action : bar->actions()) {
            if (action->text() == u"文件(&F)")
                fileMenu = action;
        }
        QVERIFY(fileMenu && fileMenu->menu());
        // Clicking the menu bar at the action's centre opens the menu as a person would.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fileMenu).center());
        QMenu* menu = fileMenu->menu();
        // The popup appears asynchronously, so the check retries until it is visible.
        QTRY_VERIFY(menu->isVisible());
        QAction* item = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                item = action;
        }
        // A missing or disabled item fails with its text in the message.
        QVERIFY2(item && item->isEnabled(), qPrintable(text));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        // Waiting until the menu closes lets the click take effect before the test checks the
        // results.
        QTRY_VERIFY(!menu->isVisible());
    }

    MainWindowFixture m_fixture;
    ProgramState* m_state = nullptr;
    ScriptedPrompter* m_prompter = nullptr;
    ScriptedModalRunner* m_runner = nullptr;
    MainWindow* m_window = nullptr;
    // Held by pointer so init can replace it with a fresh folder for each test.
    std::unique_ptr<QTemporaryDir> m_outside;
};

LUMORA_TEST_MAIN(BackupCommandsTest)
#include "BackupCommandsTest.moc"
