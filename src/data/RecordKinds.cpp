#include "RecordKinds.h"

namespace {

// "班级 INTEGER,姓名 TEXT,..." as the tables were always created.
std::vector<RecordColumn> Columns(const char* definition)
{
    std::vector<RecordColumn> columns;
    const QStringList parts = QString::fromUtf8(definition).split(u',');
    for (const QString& part : parts) {
        const QStringList words = part.split(u' ');
        const QString& type = words.value(1);
        columns.push_back({words.value(0),
                           type == u"INTEGER"    ? ColumnType::Integer
                               : type == u"DATE" ? ColumnType::Date
                                                 : ColumnType::Text});
    }
    return columns;
}

std::vector<RecordKind> MakeKinds()
{
    return {
        {QStringLiteral("学生信息"),
         QStringLiteral("学生信息操作界面"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,性别 TEXT,出生日期 DATE,曾用名 TEXT,民族 TEXT,学生类型 TEXT,"
                 "是否住校 TEXT,所任职务 TEXT,特长爱好 TEXT,政治面貌 TEXT,联系方式 TEXT,家庭地址 TEXT"),
         {QStringLiteral("学号"), QStringLiteral("出生日期"), QStringLiteral("家庭地址")}},
        {QStringLiteral("考勤管理"),
         QStringLiteral("考勤管理操作界面"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,日期 DATE,状态 TEXT,原因 TEXT"),
         {},
         {QStringLiteral("原因")},
         {QStringLiteral("学号"), QStringLiteral("日期")}},
        {QStringLiteral("值日卫生"),
         QStringLiteral("考值日卫生操作界面"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,星期 TEXT,任务 TEXT"),
         {},
         {QStringLiteral("任务")},
         {QStringLiteral("学号"), QStringLiteral("星期")}},
        {QStringLiteral("值班记录"),
         QStringLiteral("值班记录操作界面"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,日期 DATE,事件 TEXT,值日班干 TEXT,详情 TEXT"),
         {},
         {QStringLiteral("详情")},
         {QStringLiteral("学号"), QStringLiteral("日期")}},
        {QStringLiteral("班会记录"),
         QStringLiteral("班会记录操作界面"),
         Columns("班级 INTEGER,日期 DATE,主题 TEXT,存档 TEXT,备注 TEXT"),
         {},
         {QStringLiteral("主题"), QStringLiteral("备注")},
         {QStringLiteral("日期")}},
        {QStringLiteral("班干管理"),
         QStringLiteral("班干管理操作界面"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,职务 TEXT,状态 TEXT,日期 DATE,原因 TEXT"),
         {},
         {QStringLiteral("原因")},
         {QStringLiteral("学号"), QStringLiteral("职务")}},
        {QStringLiteral("宿舍管理"),
         QStringLiteral("宿舍管理操作界面"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,性别 TEXT,房号 TEXT,职务 TEXT,备注 TEXT"),
         {},
         {QStringLiteral("备注")},
         {QStringLiteral("学号")}},
        {QStringLiteral("奖惩记录"),
         QStringLiteral("奖惩记录操作界面"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,日期 DATE,状态 TEXT,原因 TEXT"),
         {},
         {QStringLiteral("原因")},
         {QStringLiteral("学号"), QStringLiteral("日期")}},
        {QStringLiteral("收支明细"),
         QStringLiteral("收支明细操作界面"),
         Columns("班级 INTEGER,日期 DATE,金额 INTEGER,收支 TEXT,原因 TEXT"),
         {},
         {QStringLiteral("原因")},
         {QStringLiteral("日期"), QStringLiteral("金额"), QStringLiteral("收支")}},
        {QStringLiteral("谈话记录"),
         QStringLiteral("谈话记录操作界面"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,日期 DATE,主题 TEXT,原因 TEXT"),
         {},
         {QStringLiteral("主题"), QStringLiteral("原因")},
         {QStringLiteral("学号"), QStringLiteral("日期"), QStringLiteral("主题")}},
        {QStringLiteral("作业记录"),
         QStringLiteral("作业记录操作界面"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,日期 DATE,类型 TEXT,结果 TEXT,原因 TEXT"),
         {},
         {QStringLiteral("原因")},
         {QStringLiteral("学号"), QStringLiteral("日期"), QStringLiteral("类型")}},
        {QStringLiteral("批改记录"),
         QStringLiteral("批改记录操作界面"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,日期 DATE,类型 TEXT,原因 TEXT"),
         {},
         {QStringLiteral("原因")},
         {QStringLiteral("学号"), QStringLiteral("日期"), QStringLiteral("类型")}},
    };
}

} // namespace

QStringList RecordKind::ColumnNames() const
{
    QStringList names;
    for (const RecordColumn& column : columns)
        names << column.name;
    return names;
}

QString RecordKind::CreateStatement() const
{
    QStringList definitions;
    for (const RecordColumn& column : columns) {
        const char* type = column.type == ColumnType::Integer ? "INTEGER"
            : column.type == ColumnType::Date                 ? "DATE"
                                                              : "TEXT";
        definitions << column.name + u' ' + QLatin1String(type);
    }
    return QStringLiteral("create table ") + name + QStringLiteral(" (") + definitions.join(u',') + u')';
}

const RecordColumn* RecordKind::FindColumn(const QString& columnName) const
{
    for (const RecordColumn& column : columns) {
        if (column.name == columnName)
            return &column;
    }
    return nullptr;
}

std::vector<int> RecordKind::ColumnWidths(int viewportWidth) const
{
    const double width = viewportWidth;
    const int count = static_cast<int>(columns.size());
    std::vector<int> widths;
    if (!wideColumns.isEmpty()) {
        // The register has many short fields and three long ones.
        const int narrowCount = count - static_cast<int>(wideColumns.size());
        const int narrow = static_cast<int>(width / 18.1);
        const int wide = static_cast<int>((width - narrowCount * narrow) / 3.2);
        for (const RecordColumn& column : columns)
            widths.push_back(wideColumns.contains(column.name) ? wide : narrow);
        return widths;
    }
    // 班级 needs little room; the last column takes what it gives up.
    const int base = static_cast<int>(width / (count + 0.1));
    widths.assign(static_cast<std::size_t>(count), base);
    if (count > 0) {
        widths.front() = 45;
        widths.back() = static_cast<int>(2.0 * base - 45);
    }
    return widths;
}

ListCellForm ListCellFormOf(const QString& fieldName)
{
    static const QStringList integers
        = {QStringLiteral("班级"), QStringLiteral("周数"), QStringLiteral("学号"), QStringLiteral("金额")};
    static const QStringList dates = {QStringLiteral("日期"), QStringLiteral("开始日期"), QStringLiteral("结束日期")};
    if (integers.contains(fieldName))
        return ListCellForm::Integer;
    if (dates.contains(fieldName))
        return ListCellForm::Date;
    return ListCellForm::Text;
}

const std::vector<RecordKind>& RecordKinds()
{
    static const std::vector<RecordKind> kinds = MakeKinds();
    return kinds;
}

const RecordKind* FindRecordKind(const QString& name)
{
    for (const RecordKind& kind : RecordKinds()) {
        if (kind.name == name)
            return &kind;
    }
    return nullptr;
}
