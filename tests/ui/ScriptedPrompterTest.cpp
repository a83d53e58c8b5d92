/*
 * Checks ScriptedPrompter, which records every prompt call as a PromptCall and answers asks from a
 * queue of scripted answers. Each push adds one answer at the back, and each ask takes one from
 * the front. The tests compare the recorded fields for each kind, the answers returned, what an
 * empty or cleared script yields, and which call lastMessage picks.
 */
#include "ScriptedPrompterTest.h"

#include "ScriptedPrompter.h"

#include <QTest>

using Kind = PromptCall::Kind;

void ScriptedPrompterTest::recordsEveryCallInOrder()
{
    ScriptedPrompter prompter;
    const QStringList filters {QStringLiteral("Excel文件（*.xls）")};

    prompter.ShowMessage(nullptr, QStringLiteral("出错啦"), QStringLiteral("保存失败"), MessageIcon::Warning);
    prompter.AskOkCancel(nullptr, QString(), QStringLiteral("确定要删除吗？"), MessageIcon::Question);
    prompter.AskText(nullptr, QStringLiteral("新建学期"), QStringLiteral("学期名称："), QStringLiteral("新学期"));
    prompter.AskOpenFile(nullptr, QStringLiteral("导入"), QStringLiteral("/home/t"), filters);
    prompter.AskSaveFile(nullptr, QStringLiteral("导出"), QStringLiteral("/home/t/out"), filters);
    prompter.RevealFile(nullptr, QStringLiteral("/home/t/out/名单.xls"));

    const std::vector<PromptCall>& calls = prompter.calls();
    // There is one record per call, ShowMessage and RevealFile included, in the order the calls
    // were made.
    QCOMPARE(calls.size(), std::size_t {6});

    const Kind kinds[] = {Kind::Message, Kind::OkCancel, Kind::Text, Kind::OpenFile, Kind::SaveFile, Kind::RevealFile};
    // AskOkCancel was given an empty title and is recorded with the default title; RevealFile
    // takes no title, so its entry is empty.
    const QString titles[] = {QStringLiteral("出错啦"), QStringLiteral("信息："), QStringLiteral("新建学期"),
                              QStringLiteral("导入"),   QStringLiteral("导出"),   QString()};
    // The file asks record no text, while RevealFile records its path as the text.
    const QString texts[] = {QStringLiteral("保存失败"),
                             QStringLiteral("确定要删除吗？"),
                             QStringLiteral("学期名称："),
                             QString(),
                             QString(),
                             QStringLiteral("/home/t/out/名单.xls")};
    // Only ShowMessage and AskOkCancel take an icon; every other kind records None.
    const MessageIcon icons[] = {MessageIcon::Warning, MessageIcon::Question, MessageIcon::None,
                                 MessageIcon::None,    MessageIcon::None,     MessageIcon::None};
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // The index in the failure message shows which call differed.
        QVERIFY2(calls[i].kind == kinds[i], qPrintable(QString::number(i)));
        QCOMPARE(calls[i].title, titles[i]);
        QCOMPARE(calls[i].text, texts[i]);
        QVERIFY2(calls[i].icon == icons[i], qPrintable(QString::number(i)));
    }
    // Fields that belong to one kind only are checked on that call alone.
    QCOMPARE(calls[2].initialText, QStringLiteral("新学期"));
    QCOMPARE(calls[3].directory, QStringLiteral("/home/t"));
    QCOMPARE(calls[4].directory, QStringLiteral("/home/t/out"));
    QCOMPARE(calls[4].filters, filters);
}

void ScriptedPrompterTest::answersFromTheScriptInOrder()
{
    ScriptedPrompter prompter;
    prompter.pushOk();
    prompter.pushCancel();
    prompter.pushText(QStringLiteral("2024年秋季"));
    // An empty optional scripts a cancelled answer. The AskOpenFile below takes it, since pushText
    // answers file asks as well.
    prompter.pushText(std::nullopt);
    prompter.pushText(QStringLiteral("/home/t/名单.xls"));

    // A message takes no answer: the script stays where it is.
    prompter.ShowMessage(nullptr, QStringLiteral("提示"), QStringLiteral("已保存"), MessageIcon::Information);
    // The Ok and Cancel entries turn into true and false.
    QCOMPARE(prompter.AskOkCancel(nullptr, {}, {}, MessageIcon::Question), true);
    QCOMPARE(prompter.AskOkCancel(nullptr, {}, {}, MessageIcon::Question), false);
    QCOMPARE(prompter.AskText(nullptr, {}, {}, {}), std::optional<QString>(QStringLiteral("2024年秋季")));
    QCOMPARE(prompter.AskOpenFile(nullptr, {}, {}, {}), std::optional<QString>());
    // Four answers have been taken, and the path pushed last is still queued.
    QCOMPARE(prompter.remainingAnswers(), 1);
    QCOMPARE(prompter.AskSaveFile(nullptr, {}, {}, {}), std::optional<QString>(QStringLiteral("/home/t/名单.xls")));
    QCOMPARE(prompter.remainingAnswers(), 0);
}

void ScriptedPrompterTest::answersChoicesByIndex()
{
    ScriptedPrompter prompter;
    prompter.pushChoice(1);
    // Index 2 is past the end of the two choices, so the ask answers with an empty optional.
    prompter.pushChoice(2); // no such choice
    prompter.pushCancel();

    const QStringList choices {QStringLiteral("列表"), QStringLiteral("花名册")};
    QCOMPARE(prompter.AskChoice(nullptr, {}, {}, choices), std::optional<int>(1));
    QCOMPARE(prompter.AskChoice(nullptr, {}, {}, choices), std::optional<int>());
    QCOMPARE(prompter.AskChoice(nullptr, {}, {}, choices), std::optional<int>());
    // This call still lands in calls together with its choice list, as the next two lines check.
    QCOMPARE(prompter.AskChoice(nullptr, {}, {}, choices), std::optional<int>()); // the script is empty
    QCOMPARE(prompter.calls().back().kind, PromptCall::Kind::Choice);
    QCOMPARE(prompter.calls().back().choices, choices);
}

void ScriptedPrompterTest::answersNoWhenTheScriptIsEmpty()
{
    ScriptedPrompter prompter;

    QCOMPARE(prompter.AskOkCancel(nullptr, {}, {}, MessageIcon::Question), false);
    // When nothing is queued, the initial text is not handed back as an answer.
    QCOMPARE(prompter.AskText(nullptr, {}, {}, QStringLiteral("初始")), std::optional<QString>());
    QCOMPARE(prompter.AskOpenFile(nullptr, {}, {}, {}), std::optional<QString>());
    QCOMPARE(prompter.AskSaveFile(nullptr, {}, {}, {}), std::optional<QString>());
    // Asks that got no answer are still recorded.
    QCOMPARE(prompter.calls().size(), std::size_t {4});
}

// 保存 / 不保存 / 取消: pushOk answers 保存, pushCancel and an empty script 取消, which loses nothing.
void ScriptedPrompterTest::saveQuestionsTakeTheirAnswers()
{
    ScriptedPrompter prompter;
    prompter.pushSaveAnswer(SaveAnswer::Discard);
    prompter.pushOk();
    prompter.pushCancel();
    const QString text = QStringLiteral("“第一章”的内容简介还没有保存，要保存吗？");
    // A SaveAnswer can be queued directly, and Discard comes back unchanged.
    QCOMPARE(int(prompter.AskSaveChanges(nullptr, QString(), text)), int(SaveAnswer::Discard));
    QCOMPARE(int(prompter.AskSaveChanges(nullptr, QString(), text)), int(SaveAnswer::Save));
    QCOMPARE(int(prompter.AskSaveChanges(nullptr, QString(), text)), int(SaveAnswer::Cancel));
    QCOMPARE(int(prompter.AskSaveChanges(nullptr, QString(), text)), int(SaveAnswer::Cancel));
    QCOMPARE(prompter.calls().size(), std::size_t {4});
    QVERIFY(prompter.calls().back().kind == Kind::SaveChanges);
    // lastMessage includes SaveChanges calls, and the empty title given here is recorded as the
    // default one.
    QCOMPARE(prompter.lastMessage()->title, QStringLiteral("信息："));
    QCOMPARE(prompter.lastMessage()->text, text);
}

void ScriptedPrompterTest::lastMessageSkipsOtherCalls()
{
    ScriptedPrompter prompter;
    // With nothing recorded, lastMessage is an empty optional.
    QVERIFY(!prompter.lastMessage());

    prompter.ShowMessage(nullptr, QStringLiteral("出错啦"), QStringLiteral("导出失败"), MessageIcon::Warning);
    prompter.AskSaveFile(nullptr, QStringLiteral("导出"), {}, {});
    prompter.RevealFile(nullptr, QStringLiteral("/tmp/a.xls"));

    // The warning comes back even though SaveFile and RevealFile were recorded after it.
    const std::optional<PromptCall> last = prompter.lastMessage();
    QVERIFY(last);
    QCOMPARE(last->title, QStringLiteral("出错啦"));
    QCOMPARE(last->text, QStringLiteral("导出失败"));
}

void ScriptedPrompterTest::clearForgetsCallsAndScript()
{
    ScriptedPrompter prompter;
    prompter.pushOk();
    prompter.ShowMessage(nullptr, QStringLiteral("提示"), QStringLiteral("完成"), MessageIcon::Information);

    prompter.clear();

    QVERIFY(prompter.calls().empty());
    QCOMPARE(prompter.remainingAnswers(), 0);
    // The Ok pushed before clear is gone, so this ask falls back to false.
    QCOMPARE(prompter.AskOkCancel(nullptr, {}, {}, MessageIcon::Question), false);
}
