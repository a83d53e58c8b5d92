#include "StudentForm.h"

#include "DateText.h"
#include "PermissionCheck.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "RecordKinds.h"
#include "RecordStore.h"
#include "ReportFailure.h"
#include "WheelNeedsFocus.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kModify = QStringLiteral("修改");

constexpr int kColumnCount = 14;

// Inputs are at least 176 x 20 pixels, and as high as a line of their font with the frame the
// style draws around it: a fixed 20 pixels would clip the glyphs of a larger font.
constexpr int kInputWidth = 176;
constexpr int kInputHeight = 20;

template <typename Input> Input* SizedInput(Input* input, const QString& name)
{
    input->setObjectName(name);
    input->setMinimumSize(kInputWidth, kInputHeight);
    input->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return input;
}

QLineEdit* MakeBox(const QString& name)
{
    return SizedInput(new QLineEdit, name);
}

QComboBox* MakeChoice(const QString& name, const QStringList& items)
{
    auto* choice = SizedInput(new QComboBox, name);
    choice->addItems(items);
    WheelNeedsFocus::Install(choice);
    choice->setCurrentIndex(0);
    return choice;
}

// A stored value is shown as it is: one that is not among the items (imported, or written by an
// earlier version) becomes an item of its own, so that confirming the form stores it unchanged.
void SelectStored(QComboBox* choice, const QString& cell)
{
    int index = choice->findText(cell, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        choice->addItem(cell);
        index = choice->count() - 1;
    }
    choice->setCurrentIndex(index);
}

std::optional<int> WholeNumber(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

StudentForm::StudentForm(ProgramState& state, Prompter& prompter, const QString& mode, const QStringList& row,
                         QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_prompter(prompter)
    , m_modify(mode == kModify)
{
    setWindowTitle(FindRecordKind(QStringLiteral("学生信息"))->formTitle);
    BuildControls();
    if (m_modify) {
        m_numberBox->setEnabled(false);
        FillFromRow(row);
    }
}

void StudentForm::BuildControls()
{
    m_classBox = MakeBox(QStringLiteral("编辑框1"));
    m_nameBox = MakeBox(QStringLiteral("编辑框2"));
    m_numberBox = MakeBox(QStringLiteral("编辑框3"));
    m_sexChoice = MakeChoice(QStringLiteral("组合框1"), {QStringLiteral("男"), QStringLiteral("女")});
    m_birthBox = MakeBox(QStringLiteral("编辑框9"));
    m_birthBox->setText(QStringLiteral("2015-1-1"));
    m_formerNameBox = MakeBox(QStringLiteral("编辑框4"));
    m_nationChoice = MakeChoice(QStringLiteral("组合框2"), {QStringLiteral("汉族"), QStringLiteral("非汉族")});
    m_typeChoice = MakeChoice(QStringLiteral("组合框3"), {QStringLiteral("本地生"), QStringLiteral("借读生")});
    m_boardingChoice = MakeChoice(QStringLiteral("组合框4"), {QStringLiteral("住校"), QStringLiteral("不住校")});
    m_dutyBox = MakeBox(QStringLiteral("编辑框5"));
    m_hobbyBox = MakeBox(QStringLiteral("编辑框6"));
    m_politicsChoice = MakeChoice(QStringLiteral("组合框5"),
                                  {QStringLiteral("团员"), QStringLiteral("党员"), QStringLiteral("群众")});
    m_contactBox = MakeBox(QStringLiteral("编辑框8"));
    m_addressBox = MakeBox(QStringLiteral("编辑框7"));

    const std::pair<QString, QWidget*> left[] = {
        {QStringLiteral("班    级："), m_classBox},     {QStringLiteral("姓    名："), m_nameBox},
        {QStringLiteral("学    号："), m_numberBox},    {QStringLiteral("性    别："), m_sexChoice},
        {QStringLiteral("出生日期："), m_birthBox},     {QStringLiteral("曾用姓名："), m_formerNameBox},
        {QStringLiteral("民    族："), m_nationChoice},
    };
    const std::pair<QString, QWidget*> right[] = {
        {QStringLiteral("学生类型："), m_typeChoice},     {QStringLiteral("是否住校："), m_boardingChoice},
        {QStringLiteral("所任职务："), m_dutyBox},        {QStringLiteral("特长爱好："), m_hobbyBox},
        {QStringLiteral("政治面貌："), m_politicsChoice}, {QStringLiteral("家庭地址："), m_addressBox},
        {QStringLiteral("联系方式："), m_contactBox},
    };

    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(frame);
    const auto addColumn = [grid](const auto& rows, int column) {
        int line = 0;
        for (const auto& [caption, input] : rows) {
            auto* label = new QLabel(caption);
            label->setBuddy(input);
            grid->addWidget(label, line, column);
            grid->addWidget(input, line, column + 1);
            ++line;
        }
    };
    addColumn(left, 0);
    addColumn(right, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(2, 90);

    auto* tabs = new QTabWidget;
    tabs->addTab(frame, QStringLiteral("资料操作区"));

    auto* confirm = new QPushButton(QStringLiteral("确  认  操  作"));
    confirm->setObjectName(QStringLiteral("按钮3"));
    confirm->setFixedSize(192, 32);
    confirm->setAutoDefault(false);
    // Enter in any input confirms; Esc closes the form (the dialog's own keys).
    confirm->setDefault(true);
    connect(confirm, &QPushButton::clicked, this, &StudentForm::Confirm);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(confirm);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    // 562 x 361 pixels, or what a larger font needs.
    setFixedSize(sizeHint().expandedTo(QSize(562, 361)));
}

void StudentForm::FillFromRow(const QStringList& row)
{
    const auto cell = [&row](int index) { return index < row.size() ? row.at(index) : QString(); };
    m_classBox->setText(cell(0));
    m_nameBox->setText(cell(1));
    m_numberBox->setText(cell(2));
    SelectStored(m_sexChoice, cell(3));
    m_birthBox->setText(cell(4));
    m_formerNameBox->setText(cell(5));
    SelectStored(m_nationChoice, cell(6));
    SelectStored(m_typeChoice, cell(7));
    SelectStored(m_boardingChoice, cell(8));
    m_dutyBox->setText(cell(9));
    m_hobbyBox->setText(cell(10));
    SelectStored(m_politicsChoice, cell(11));
    m_contactBox->setText(cell(12));
    m_addressBox->setText(cell(13));
}

void StudentForm::Refuse(const QString& what, const QString& why)
{
    // An empty value is still named as one: "班级必须是整数：" says the box was left empty.
    ReportFailure(m_prompter, this, why.isEmpty() && !what.endsWith(u'。') ? what + u'：' : what, why);
}

std::optional<QVariantList> StudentForm::CollectValues()
{
    // A refused value would be stored as a null or a zero; the teacher is told instead, and
    // keeps what was typed to correct it.
    const std::optional<int> classNumber = WholeNumber(m_classBox->text());
    if (!classNumber) {
        Refuse(QStringLiteral("班级必须是整数"), m_classBox->text());
        return std::nullopt;
    }
    const std::optional<int> number = WholeNumber(m_numberBox->text());
    if (!number) {
        Refuse(QStringLiteral("学号必须是整数"), m_numberBox->text());
        return std::nullopt;
    }
    const std::optional<QDateTime> birth = DateText::Parse(m_birthBox->text().trimmed());
    if (!birth) {
        Refuse(QStringLiteral("出生日期必须是日期"), m_birthBox->text());
        return std::nullopt;
    }
    const QString formerName = m_formerNameBox->text().isEmpty() ? QStringLiteral("无") : m_formerNameBox->text();
    QVariantList values {*classNumber,
                         m_nameBox->text(),
                         *number,
                         m_sexChoice->currentText(),
                         birth->date(),
                         formerName,
                         m_nationChoice->currentText(),
                         m_typeChoice->currentText(),
                         m_boardingChoice->currentText(),
                         m_dutyBox->text(),
                         m_hobbyBox->text(),
                         m_politicsChoice->currentText(),
                         m_contactBox->text(),
                         m_addressBox->text()};
    Q_ASSERT(values.size() == kColumnCount);
    return values;
}

void StudentForm::Confirm()
{
    // Asked again at the write: the rights may have changed since the form opened.
    const QString action = m_modify ? kModify : QStringLiteral("新增");
    if (CheckPermission(QStringLiteral("学生信息"), action, m_state.user, m_prompter, this) != u"允许")
        return;
    const std::optional<QVariantList> values = CollectValues();
    if (!values)
        return;

    const QString kind = QStringLiteral("学生信息");
    RecordStore& records = m_state.Records();
    if (!m_modify) {
        // A number names one student: a second one with it could later be changed or deleted in
        // the other's place.
        const Result<QString> holder = records.UniqueHolder(kind, values->at(2).toInt());
        if (!holder) {
            Refuse(QStringLiteral("保存学生信息失败"), holder.Error());
            return;
        }
        if (!holder->isEmpty()) {
            Refuse(QStringLiteral("学号 %1 已经登记给了 %2，同一学期里学号不能重复，没有添加。")
                       .arg(values->at(2).toString(), *holder),
                   QString());
            return;
        }
    }
    // The student number alone is the key: a student is one person whatever class holds the row.
    Outcome written;
    if (m_modify) {
        if (const Result<int> replaced = records.ReplaceByKey(kind, {values->at(2).toString()}, *values); !replaced)
            written = Failure {replaced.Error()};
    } else {
        written = records.Insert(kind, {*values});
    }
    if (!written) {
        Refuse(QStringLiteral("保存学生信息失败"), written.Error());
        return;
    }
    if (m_modify)
        m_numberBox->setEnabled(true);
    emit recordsChanged();
    m_prompter.ShowMessage(this, QStringLiteral("系统提示"), QStringLiteral("操作成功"), MessageIcon::Question);
    accept();
}
