/*
 * Checks ScriptedModalRunner, which runs a QDialog while queued handlers act in place of a user.
 * Each test builds a NameDialog, pushes handlers that find its widgets and click or close it, then
 * compares Run's result, the dialog's visibility afterwards, the recorded titles and how many
 * handlers are left unused.
 */
#include "ScriptedModalRunnerTest.h"

#include "ScriptedModalRunner.h"
#include "TypeText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A dialog of the kind the program opens: a named field and OK/Cancel.
class NameDialog : public QDialog
{
public:
    explicit NameDialog(const QString& title)
    {
        setWindowTitle(title);
        auto* layout = new QVBoxLayout(this);
        m_name = new QLineEdit(this);
        // Handlers look the field up by this object name, so it must match the string they pass to
        // findChild.
        m_name->setObjectName(QStringLiteral("编辑框_名称"));
        layout->addWidget(m_name);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }

    QString name() const { return m_name->text(); }

private:
    QLineEdit* m_name = nullptr;
};

} // namespace

void ScriptedModalRunnerTest::handlerDrivesTheDialog()
{
    ScriptedModalRunner runner;
    NameDialog dialog(QStringLiteral("新建学期"));
    bool shownWhileDriven = false;
    runner.push([&shownWhileDriven](QDialog& d) {
        // Recording visibility from inside the handler shows that Run has put the dialog on screen
        // before calling it.
        shownWhileDriven = d.isVisible();
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("编辑框_名称"));
        QVERIFY(name);
        TypeText(name, QStringLiteral("2024年秋季"));
        // Clicking OK emits accepted, which the constructor wires to accept, so Run returns
        // Accepted.
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });

    QCOMPARE(runner.Run(dialog), int(QDialog::Accepted));
    QVERIFY(shownWhileDriven);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.name(), QStringLiteral("2024年秋季"));
    QCOMPARE(runner.titles(), QStringList {QStringLiteral("新建学期")});
    QCOMPARE(runner.remainingHandlers(), 0);
}

void ScriptedModalRunnerTest::withoutHandlerAnswersRejectedUnshown()
{
    ScriptedModalRunner runner;
    NameDialog dialog(QStringLiteral("修改密码"));
    // The answer of an earlier run must not leak into this one.
    dialog.setResult(QDialog::Accepted);

    // With nothing queued, the dialog is still answered and its title is still recorded.
    QCOMPARE(runner.Run(dialog), int(QDialog::Rejected));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(runner.titles(), QStringList {QStringLiteral("修改密码")});
}

void ScriptedModalRunnerTest::dialogLeftOpenIsHiddenAndRejected()
{
    ScriptedModalRunner runner;
    NameDialog dialog(QStringLiteral("新建学期"));
    runner.push(
        [](QDialog& d) { TypeText(d.findChild<QLineEdit*>(QStringLiteral("编辑框_名称")), QStringLiteral("未提交")); });

    // The handler types but never closes the dialog, so Run must hide it and answer Rejected
    // itself.
    QCOMPARE(runner.Run(dialog), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

void ScriptedModalRunnerTest::nestedDialogsTakeTheNextHandlers()
{
    ScriptedModalRunner runner;
    NameDialog outer(QStringLiteral("学生信息"));
    NameDialog inner(QStringLiteral("选择班级"));
    int innerResult = -1;
    runner.push([&](QDialog& d) {
        // Running the inner dialog from the outer handler takes the second queued handler, which
        // rejects it; only then does the outer one accept.
        innerResult = runner.Run(inner);
        d.accept();
    });
    runner.push([](QDialog& d) { d.reject(); });

    QCOMPARE(runner.Run(outer), int(QDialog::Accepted));
    QCOMPARE(innerResult, int(QDialog::Rejected));
    // Titles follow the order in which the dialogs were opened, outer first, even though the inner
    // one closed first. The braced list sits in parentheses because a bare comma would split the
    // macro arguments.
    QCOMPARE(runner.titles(), (QStringList {QStringLiteral("学生信息"), QStringLiteral("选择班级")}));
    QCOMPARE(runner.remainingHandlers(), 0);
}
