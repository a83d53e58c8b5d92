/*
 * Builds the student import template. The register's columns come from the 学生信息 record kind, and
 * Sheet1 hands out four example students one at a time through a row callback. An .xls is built in
 * memory first, so that an identical file already on disk can be left untouched. Any other
 * extension goes straight through the general workbook writer.
 */
#include "StudentTemplate.h"

#include "DateText.h"
#include "RecordKinds.h"
#include "Workbook.h"
#include "XlsWriter.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace {

// One example student. The field order matters only for the initialiser list of kExamples, since
// rows are put together by column name.
struct Example
{
    qint64 classNumber;
    const char* name;
    qint64 studentNumber;
    const char* sex;
    QDate birthDate;
    const char* formerName;
    const char* nation;
    const char* studentType;
    const char* boarding;
    const char* post;
    const char* hobbies;
    const char* political;
    const char* contact; // text: phone numbers keep their leading zeros and dashes
    const char* address;
};

const Example kExamples[] = {
    {3, "张明轩", 2023030101, "男", QDate(2008, 3, 15), "无", "汉族", "走读生", "否", "班长", "篮球、书法", "团员",
     "13812345678", "河北省保定市莲池区东风中路 126 号"},
    {3, "李欣怡", 2023030102, "女", QDate(2008, 7, 22), "李欣", "汉族", "住校生", "是", "学习委员", "钢琴、阅读",
     "团员", "13987654321", "河北省保定市满城区中山西路 8 号"},
    {3, "王浩然", 2023030103, "男", QDate(2007, 11, 5), "无", "汉族", "住校生", "是", "体育委员", "足球", "群众",
     "0312-5556677", "河北省保定市清苑区清苑镇建设路 45 号"},
    {3, "陈思雨", 2023030104, "女", QDate(2008, 1, 30), "无", "汉族", "走读生", "否", "无", "绘画、舞蹈", "团员",
     "15033334444", "河北省保定市竞秀区朝阳北大街 300 号"},
};

// A column the hash does not know comes out as an empty cell, since QHash::value answers a default
// Cell. A name in the hash that the table lacks is simply left out.
Workbook::Row ExampleRow(const Example& example, const QStringList& columns)
{
    auto text = [](const char* value) { return Workbook::Cell::FromText(QString::fromUtf8(value)); };
    // By column name, so that the row follows the table's order whatever it is.
    const QHash<QString, Workbook::Cell> cells = {
        {QStringLiteral("班级"), Workbook::Cell::FromInteger(example.classNumber)},
        {QStringLiteral("姓名"), text(example.name)},
        {QStringLiteral("学号"), Workbook::Cell::FromInteger(example.studentNumber)},
        {QStringLiteral("性别"), text(example.sex)},
        {QStringLiteral("出生日期"), Workbook::Cell::FromDate(DateText::CalendarValue(example.birthDate))},
        {QStringLiteral("曾用名"), text(example.formerName)},
        {QStringLiteral("民族"), text(example.nation)},
        {QStringLiteral("学生类型"), text(example.studentType)},
        {QStringLiteral("是否住校"), text(example.boarding)},
        {QStringLiteral("所任职务"), text(example.post)},
        {QStringLiteral("特长爱好"), text(example.hobbies)},
        {QStringLiteral("政治面貌"), text(example.political)},
        {QStringLiteral("联系方式"), text(example.contact)},
        {QStringLiteral("家庭地址"), text(example.address)},
    };
    Workbook::Row row;
    for (const QString& column : columns)
        row.push_back(cells.value(column));
    return row;
}

} // namespace

bool WriteStudentTemplate(const QString& path, QString& error)
{
    const RecordKind* students = FindRecordKind(QStringLiteral("学生信息"));
    if (!students) {
        error = QStringLiteral("无法写入学生信息模板：找不到“学生信息”的列定义");
        return false;
    }
    const QStringList columns = students->ColumnNames();
    // next counts the examples handed out so far. The callback captures it and columns by
    // reference, so it may be called only while this function runs, as the writers below do.
    size_t next = 0;
    std::vector<Workbook::SheetSource> sheets(3);
    sheets[0].name = QStringLiteral("Sheet1");
    sheets[0].header = columns;
    sheets[0].nextRow = [&](Workbook::Row& row) {
        if (next >= std::size(kExamples))
            return false;
        row = ExampleRow(kExamples[next++], columns);
        return true;
    };
    sheets[1].name = QStringLiteral("Sheet2");
    sheets[2].name = QStringLiteral("Sheet3");
    const QString name = QFileInfo(path).fileName();
    // The program's template is an .xls; other formats (the tests' .xlsx) are simply written.
    if (!name.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        return Workbook::WriteWorkbook(path, sheets, error);
    // The .xls is built in memory so that it can be compared with the file already at the path
    // before anything is written.
    QByteArray bytes;
    if (!XlsWriter::WriteToBytes(name, sheets, bytes, error))
        return false;

    QFile existing(path);
    // A missing file has size 0 and so never matches. Only a file of the same length is read and
    // compared byte for byte.
    if (existing.size() == bytes.size() && existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return true;
    // QSaveFile writes beside the target and replaces it only on commit, so a failed write leaves
    // the old template as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = QStringLiteral("无法写入“%1”：%2").arg(name, file.errorString());
        return false;
    }
    return true;
}
