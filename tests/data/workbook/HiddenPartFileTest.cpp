// An export is written under a hidden name beside its target and takes the target's name only once
// it is whole; what an export killed midway left behind goes at the next export into the folder.

#include "Workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

namespace {

Workbook::SheetSource OneRow()
{
    Workbook::SheetSource sheet;
    sheet.name = QStringLiteral("学生信息");
    sheet.header = QStringList {QStringLiteral("姓名")};
    sheet.nextRow = [done = false](Workbook::Row& row) mutable {
        if (std::exchange(done, true))
            return false;
        row = {Workbook::Cell::FromText(QStringLiteral("张三"))};
        return true;
    };
    return sheet;
}

void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("partial");
}

TEST(HiddenPartFileTest, aPartLeftByAProgramThatIsGoneIsRemovedAtTheNextExport)
{
    for (const QString& target : {QStringLiteral("学生.xls"), QStringLiteral("学生.xlsx")}) {
        QTemporaryDir folder;
        // A process number above any the system hands out is a program that is gone.
        const QString stale = QStringLiteral(".%1.lumora-part-999999999-AbCdEf").arg(target);
        const QString running
            = QStringLiteral(".%1.lumora-part-%2-XyZabc").arg(target).arg(QCoreApplication::applicationPid());
        const QString otherTarget = QStringLiteral(".其他.xls.lumora-part-999999999-AbCdEf");
        for (const QString& name : {stale, running, otherTarget})
            Touch(folder.filePath(name));

        QString error;
        ASSERT_TRUE(Workbook::WriteWorkbook(folder.filePath(target), {OneRow()}, error)) << error.toStdString();

        QStringList expected {target, running, otherTarget};
        expected.sort();
        QStringList found = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        found.sort();
        EXPECT_EQ(found, expected) << target.toStdString();
    }
}

TEST(HiddenPartFileTest, aFolderThatTakesNoFileIsNamedWithItsCauseInChinese)
{
    for (const QString& target : {QStringLiteral("/proc/self/学生.xls"), QStringLiteral("/proc/self/学生.xlsx")}) {
        QString error;
        EXPECT_FALSE(Workbook::WriteWorkbook(target, {OneRow()}, error));
        // The kernel answers "no such file" or "not permitted" depending on how it is asked.
        const bool named = error.endsWith(QStringLiteral("无法在文件夹“/proc/self”中建立文件（找不到这个位置）"))
            || error.endsWith(QStringLiteral("无法在文件夹“/proc/self”中建立文件（没有写入这个位置的权限）"));
        EXPECT_TRUE(named) << error.toStdString();
    }
}

} // namespace
