/*
 * Defines the fixed table of record kinds. Each kind has a name, columns parsed from a definition
 * string, several column lists and an entry form built from small FormInput helpers. RecordKinds
 * builds the table once, on its first call, and FindRecordKind searches it by name.
 * SemesterListKind is held apart, so FindRecordKind never returns it. RecordKind's members derive
 * create statements, column names and column widths from the columns, and ListCellFormOf picks a
 * cell format from a field's name alone.
 */
#include "RecordKinds.h"

namespace {

// "班级 INTEGER,姓名 TEXT,..." as the tables were always created.
std::vector<RecordColumn> Columns(const char* definition)
{
    std::vector<RecordColumn> columns;
    // The definition is split on commas and each part on a single space: word 0 is the name and
    // word 1 the type. "金额 CURRENCY" gives 金额 as Amount. A part with no type word gets an empty
    // value(1) and becomes Text.
    const QStringList parts = QString::fromUtf8(definition).split(u',');
    for (const QString& part : parts) {
        const QStringList words = part.split(u' ');
        const QString& type = words.value(1);
        // Any type word other than INTEGER, DATE or CURRENCY becomes Text, so CreateStatement
        // writes it back as TEXT.
        columns.push_back({words.value(0),
                           type == u"INTEGER"        ? ColumnType::Integer
                               : type == u"DATE"     ? ColumnType::Date
                               : type == u"CURRENCY" ? ColumnType::Amount
                                                     : ColumnType::Text});
    }
    return columns;
}

// The inputs of the entry forms, named after their columns: 组合框_状态 labelled "状态：".
FormInput Picked(FormInput::Type type, const char16_t* column)
{
    const QString name = QString::fromUtf16(column);
    // Picked(FormInput::Class, u"班级") gives control "组合框_班级" and label "班级：", with a full-width
    // colon.
    return {type, name, QStringLiteral("组合框_") + name, name + u'：'};
}

std::vector<FormInput> Student()
{
    // Every form built on these starts with the class, name and number inputs, in that order.
    return {Picked(FormInput::Class, u"班级"), Picked(FormInput::Name, u"姓名"), Picked(FormInput::Number, u"学号")};
}

FormInput DateBox()
{
    // The date uses an edit-box control, not the combo box that Picked names.
    return {FormInput::Date, QStringLiteral("日期"), QStringLiteral("编辑框_日期"), QStringLiteral("日期：")};
}

FormInput Choose(const char16_t* column, std::initializer_list<const char16_t*> items)
{
    // Items are appended in the order given, after Picked has set the combo-box control and label.
    FormInput input = Picked(FormInput::Choice, column);
    for (const char16_t* item : items)
        input.items << QString::fromUtf16(item);
    return input;
}

FormInput Box(const char16_t* column, const char16_t* initialText = u"", FormInput::Type type = FormInput::Text)
{
    const QString name = QString::fromUtf16(column);
    // The fifth member is left empty, and the sixth takes the initial text, which is empty by
    // default.
    return {type, name, QStringLiteral("编辑框_") + name, name + u'：', {}, QString::fromUtf16(initialText)};
}

EntryForm Form(std::vector<FormInput> inputs, std::initializer_list<FormInput> rest = {})
{
    // The rest go after the given inputs, so a form lists its student inputs first.
    inputs.insert(inputs.end(), rest);
    return {std::move(inputs)};
}

// The duty form names the officer on duty from the class's students, and confirms with "提交".
EntryForm DutyForm()
{
    // The column stays 值日班干, while the control and label are changed afterwards to use 班干.
    FormInput officer = Picked(FormInput::Officer, u"值日班干");
    officer.control = QStringLiteral("组合框_班干");
    officer.label = QStringLiteral("班干：");
    EntryForm form = Form(Student(),
                          {DateBox(), Choose(u"事件", {u"学习", u"打架", u"纪律", u"卫生"}), officer,
                           Box(u"详情", u"", FormInput::LongText)});
    // Set after Form returns, so the form's other members keep their defaults.
    form.height = 227;
    form.confirmText = QStringLiteral("提交");
    return form;
}

// A class meeting is held by the whole class, once a day, and keeps the files archived with it.
EntryForm MeetingForm()
{
    // No student inputs: this form starts from the class alone.
    EntryForm form = Form(
        {Picked(FormInput::Class, u"班级")},
        {DateBox(), Box(u"主题"), Box(u"存档", u"", FormInput::Archive), Box(u"备注", u"", FormInput::LongText)});
    form.height = 227;
    form.confirmControl = QStringLiteral("按钮_确定");
    form.onePerDay = true;
    return form;
}

// The class funds belong to the whole class.
EntryForm FundsForm()
{
    // The amount box starts filled with "888".
    EntryForm form = Form(
        {Picked(FormInput::Class, u"班级")},
        {DateBox(), Box(u"金额", u"888"), Choose(u"收支", {u"收入", u"支出"}), Box(u"原因", u"收保护费，被举报了！")});
    form.height = 200;
    return form;
}

std::vector<RecordKind> MakeKinds()
{
    // Each initializer follows RecordKind's member order. The Columns strings are what
    // CreateStatement writes back, so changing a type word here changes how new tables are
    // created.
    return {
        {QStringLiteral("学生信息"),
         QStringLiteral("学生信息操作界面"),
         QStringLiteral("基本档案"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,性别 TEXT,出生日期 DATE,曾用名 TEXT,民族 TEXT,学生类型 TEXT,"
                 "是否住校 TEXT,所任职务 TEXT,特长爱好 TEXT,政治面貌 TEXT,联系方式 TEXT,家庭地址 TEXT"),
         {QStringLiteral("学号"), QStringLiteral("出生日期"), QStringLiteral("家庭地址")},
         {},
         {QStringLiteral("学号")},
         {},
         // A student number names one student of the semester: deleting or rewriting by it
         // must never reach another.
         QStringLiteral("学号")},
        {QStringLiteral("考勤管理"),
         QStringLiteral("考勤管理操作界面"),
         QStringLiteral("班级常规"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,日期 DATE,状态 TEXT,原因 TEXT"),
         {},
         {QStringLiteral("原因")},
         {QStringLiteral("学号"), QStringLiteral("日期")},
         Form(Student(), {DateBox(), Choose(u"状态", {u"病假", u"事假"}), Box(u"原因")})},
        {QStringLiteral("值日卫生"),
         QStringLiteral("考值日卫生操作界面"),
         QStringLiteral("班级常规"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,星期 TEXT,任务 TEXT"),
         {},
         {QStringLiteral("任务")},
         {QStringLiteral("学号"), QStringLiteral("星期")},
         Form(Student(), {Choose(u"星期", {u"星期一", u"星期二", u"星期三", u"星期四"}), Box(u"任务")})},
        {QStringLiteral("值班记录"),
         QStringLiteral("值班记录操作界面"),
         QStringLiteral("班级常规"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,日期 DATE,事件 TEXT,值日班干 TEXT,详情 TEXT"),
         {},
         {QStringLiteral("详情")},
         {QStringLiteral("学号"), QStringLiteral("日期")},
         DutyForm()},
        {QStringLiteral("班会记录"),
         QStringLiteral("班会记录操作界面"),
         QStringLiteral("班级常规"),
         Columns("班级 INTEGER,日期 DATE,主题 TEXT,存档 TEXT,备注 TEXT"),
         {},
         {QStringLiteral("主题"), QStringLiteral("备注")},
         {QStringLiteral("日期")},
         MeetingForm()},
        {QStringLiteral("班干管理"),
         QStringLiteral("班干管理操作界面"),
         QStringLiteral("班级管理"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,职务 TEXT,状态 TEXT,日期 DATE,原因 TEXT"),
         {},
         {QStringLiteral("原因")},
         {QStringLiteral("学号"), QStringLiteral("职务")},
         Form(Student(),
              {Choose(u"职务", {u"班长", u"副班长", u"团支书", u"学习委员"}), Choose(u"状态", {u"在岗", u"离岗"}),
               DateBox(), Box(u"原因", u"收保护费，被举报了！")})},
        {QStringLiteral("宿舍管理"),
         QStringLiteral("宿舍管理操作界面"),
         QStringLiteral("班级管理"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,性别 TEXT,房号 TEXT,职务 TEXT,备注 TEXT"),
         {},
         {QStringLiteral("备注")},
         {QStringLiteral("学号")},
         Form(Student(),
              {Choose(u"性别", {u"男", u"女"}), Box(u"房号", u"110"), Choose(u"职务", {u"无", u"舍长"}),
               Box(u"备注", u"小伙子不错！")})},
        {QStringLiteral("奖惩记录"),
         QStringLiteral("奖惩记录操作界面"),
         QStringLiteral("班级管理"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,日期 DATE,状态 TEXT,原因 TEXT"),
         {},
         {QStringLiteral("原因")},
         {QStringLiteral("学号"), QStringLiteral("日期")},
         Form(Student(), {DateBox(), Choose(u"状态", {u"奖励", u"惩罚"}), Box(u"原因")})},
        {QStringLiteral("收支明细"),
         QStringLiteral("收支明细操作界面"),
         QStringLiteral("班级管理"),
         Columns("班级 INTEGER,日期 DATE,金额 CURRENCY,收支 TEXT,原因 TEXT"),
         {},
         // A mistyped amount is mended in place, as a reason is.
         {QStringLiteral("金额"), QStringLiteral("原因")},
         {QStringLiteral("日期"), QStringLiteral("金额"), QStringLiteral("收支")},
         FundsForm()},
        {QStringLiteral("谈话记录"),
         QStringLiteral("谈话记录操作界面"),
         QStringLiteral("教学动态"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,日期 DATE,主题 TEXT,原因 TEXT"),
         {},
         {QStringLiteral("主题"), QStringLiteral("原因")},
         {QStringLiteral("学号"), QStringLiteral("日期"), QStringLiteral("主题")},
         Form(Student(), {DateBox(), Choose(u"主题", {u"谈心", u"作业", u"记录", u"卫生"}), Box(u"原因")})},
        {QStringLiteral("作业记录"),
         QStringLiteral("作业记录操作界面"),
         QStringLiteral("教学动态"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,日期 DATE,类型 TEXT,结果 TEXT,原因 TEXT"),
         {},
         {QStringLiteral("原因")},
         {QStringLiteral("学号"), QStringLiteral("日期"), QStringLiteral("类型")},
         Form(Student(),
              {DateBox(), Choose(u"类型", {u"作业本", u"配套资料", u"试卷订正"}),
               Choose(u"结果", {u"没交", u"没写", u"当时人不在", u"有事请假了"}), Box(u"原因")})},
        {QStringLiteral("批改记录"),
         QStringLiteral("批改记录操作界面"),
         QStringLiteral("教学动态"),
         Columns("班级 INTEGER,姓名 TEXT,学号 INTEGER,日期 DATE,类型 TEXT,原因 TEXT"),
         {},
         {QStringLiteral("原因")},
         {QStringLiteral("学号"), QStringLiteral("日期"), QStringLiteral("类型")},
         Form(Student(),
              {DateBox(), Choose(u"类型", {u"作业本", u"配套资料", u"试卷订正"}),
               Choose(u"原因", {u"态度不认真", u"字迹潦草", u"错误太多", u"空白内容太多"})})},
    };
}

} // namespace

// The names come out in column order.
QStringList RecordKind::ColumnNames() const
{
    QStringList names;
    for (const RecordColumn& column : columns)
        names << column.name;
    return names;
}

// For columns "班级 INTEGER,日期 DATE" and an empty tableName, the result is "create table " + name +
// " (班级 INTEGER,日期 DATE)". Names go into the statement without quoting.
QString RecordKind::CreateStatement(const QString& tableName) const
{
    QStringList definitions;
    for (const RecordColumn& column : columns) {
        // The mapping is the inverse of Columns: Amount goes back to CURRENCY, and only Text falls
        // through to TEXT.
        const char* type = column.type == ColumnType::Integer ? "INTEGER"
            : column.type == ColumnType::Date                 ? "DATE"
            : column.type == ColumnType::Amount               ? "CURRENCY"
                                                              : "TEXT";
        definitions << column.name + u' ' + QLatin1String(type);
    }
    return QStringLiteral("create table ") + (tableName.isEmpty() ? name : tableName) + QStringLiteral(" (")
        + definitions.join(u',') + u')';
}

const FormInput* EntryForm::FindInput(FormInput::Type type) const
{
    // Answers the first input of that type. The pointer points into this form's vector and stays
    // valid as long as the form and its inputs are unchanged.
    for (const FormInput& input : inputs) {
        if (input.type == type)
            return &input;
    }
    return nullptr;
}

const RecordColumn* RecordKind::FindColumn(const QString& columnName) const
{
    // The match is exact and case-sensitive; the answer is the first column with that name, or
    // null.
    for (const RecordColumn& column : columns) {
        if (column.name == columnName)
            return &column;
    }
    return nullptr;
}

std::vector<int> RecordKind::ColumnWidths(int viewportWidth) const
{
    // With 14 columns, 3 of them wide, and a width of 1810: narrow = int(1810/18.1) = 100 and wide
    // = int((1810 - 11*100)/3.2) = 221.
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
    // Zero columns give an empty vector. With one column, front and back are the same element and
    // the back assignment wins: a width of 110 gives base 100 and then 155.
    if (count > 0) {
        widths.front() = 45;
        widths.back() = static_cast<int>(2.0 * base - 45);
    }
    return widths;
}

ListCellForm ListCellFormOf(const QString& fieldName)
{
    // The lists are built once. The name alone decides the form, so a field named 学号 in any table
    // is shown as an integer.
    static const QStringList integers = {QStringLiteral("班级"), QStringLiteral("周数"), QStringLiteral("学号")};
    static const QStringList dates = {QStringLiteral("日期"), QStringLiteral("开始日期"), QStringLiteral("结束日期")};
    if (integers.contains(fieldName))
        return ListCellForm::Integer;
    if (fieldName == u"金额")
        return ListCellForm::Amount;
    if (dates.contains(fieldName))
        return ListCellForm::Date;
    return ListCellForm::Text;
}

const std::vector<RecordKind>& RecordKinds()
{
    // Built on the first call, with thread-safe initialization. The references and pointers handed
    // out stay valid for the rest of the program.
    static const std::vector<RecordKind> kinds = MakeKinds();
    return kinds;
}

const RecordKind& SemesterListKind()
{
    // Only the name strings and the columns are given; the other members keep their defaults.
    // Because this kind is not in RecordKinds, FindRecordKind never finds it.
    static const RecordKind semesters {
        QStringLiteral("学期信息"),
        QStringLiteral("学期信息操作界面"),
        QStringLiteral("基本档案"),
        Columns("班级 INTEGER,学期名称 TEXT,班主任 TEXT,开始日期 DATE,结束日期 DATE,周数 INTEGER"),
    };
    return semesters;
}

const RecordKind* FindRecordKind(const QString& name)
{
    // The search is linear, returns the first kind with an equal name, and gives null when none
    // matches.
    for (const RecordKind& kind : RecordKinds()) {
        if (kind.name == name)
            return &kind;
    }
    return nullptr;
}
