#include "RecordForm.h"

#include "AmountText.h"
#include "ClassStudentPicker.h"
#include "DateText.h"
#include "FileServices.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "RecordKinds.h"
#include "RecordStore.h"
#include "ReportFailure.h"
#include "WheelNeedsFocus.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kNoticeTitle = QStringLiteral("系统提示");

// Label and input pairs per row of the entry area; the rest go to the lower row.
constexpr int kUpperRowInputs = 4;

// How long the note of a saved record stays: long enough to read, gone before the next record.
constexpr int kSavedNoteMilliseconds = 4000;

QString InputText(const QWidget* input)
{
    if (const auto* choice = qobject_cast<const QComboBox*>(input))
        return choice->currentText();
    if (const auto* box = qobject_cast<const QLineEdit*>(input))
        return box->text();
    if (const auto* longBox = qobject_cast<const QPlainTextEdit*>(input))
        return longBox->toPlainText();
    return {};
}

// Student numbers run to ten digits (2023030101); the number choice shows them whole.
constexpr int kNumberDigits = 10;

// A box wide enough for the sample text, with the margins and frame the style gives it: the
// difference between its usual width and the seventeen "x" that width is made of.
void FitWidthTo(QLineEdit* box, const QString& sample)
{
    const QFontMetrics metrics = box->fontMetrics();
    const int frame = box->sizeHint().width() - 17 * metrics.horizontalAdvance(u'x');
    box->setMinimumWidth(std::max(60, metrics.horizontalAdvance(sample) + std::max(frame, 0)));
}

QWidget* MakeInput(const FormInput& input)
{
    QWidget* widget = nullptr;
    switch (input.type) {
    case FormInput::Class:
    case FormInput::Name:
    case FormInput::Number:
    case FormInput::Officer:
    case FormInput::Choice: {
        auto* choice = new QComboBox;
        choice->addItems(input.items);
        WheelNeedsFocus::Install(choice);
        // Never narrower than its longest item when the form opens (the picker has filled it by
        // then), nor than a ten-digit number.
        if (input.type == FormInput::Number)
            choice->setMinimumContentsLength(kNumberDigits);
        widget = choice;
        break;
    }
    case FormInput::LongText: {
        auto* box = new QPlainTextEdit(input.initialText);
        box->setTabChangesFocus(true);
        box->setFixedHeight(2 * box->fontMetrics().lineSpacing() + 12);
        widget = box;
        break;
    }
    case FormInput::Date:
    case FormInput::Text:
    case FormInput::Archive:
        widget = new QLineEdit(input.initialText);
        break;
    }
    widget->setObjectName(input.control);
    // A choice keeps the width its items ask for; a box gets one that shows what it is for.
    if (input.type == FormInput::Date)
        FitWidthTo(static_cast<QLineEdit*>(widget), QStringLiteral("2015-12-25 "));
    else if (qobject_cast<QLineEdit*>(widget))
        widget->setMinimumWidth(60);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return widget;
}

// An archive directory is named by the meeting's date exactly as typed, so only a plain
// year-month-day date may name one: nothing else can lead outside the archive.
bool IsPlainDate(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch()
        && QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()).isValid();
}

} // namespace

RecordForm::RecordForm(ProgramState& state, Prompter& prompter, const RecordKind& kind, QWidget* parent)
    : RecordForm(state, prompter, kind, QDate::currentDate(), parent)
{
}

RecordForm::RecordForm(ProgramState& state, Prompter& prompter, const RecordKind& kind, const QDate& today,
                       QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_prompter(prompter)
    , m_kind(kind)
{
    setWindowTitle(kind.formTitle);
    BuildControls();

    ClassStudentPicker::Inputs picked;
    const auto inputOfType = [this](FormInput::Type type) -> QComboBox* {
        const std::vector<FormInput>& inputs = m_kind.entryForm.inputs;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (inputs[i].type == type)
                return qobject_cast<QComboBox*>(m_inputs[i]);
        }
        return nullptr;
    };
    picked.classChoice = inputOfType(FormInput::Class);
    picked.nameChoice = inputOfType(FormInput::Name);
    picked.numberChoice = inputOfType(FormInput::Number);
    picked.officerChoice = inputOfType(FormInput::Officer);
    picked.dateBox = m_dateBox;
    new ClassStudentPicker(m_state.Records(), picked, today, this);
    // The form's size, or what its inputs need for what they show (longer names, a larger font).
    resize(QSize(m_kind.entryForm.width, m_kind.entryForm.height).expandedTo(minimumSizeHint()));
}

void RecordForm::BuildControls()
{
    const EntryForm& form = m_kind.entryForm;

    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setVerticalSpacing(8);

    int row = 0;
    int column = 0;
    for (std::size_t i = 0; i < form.inputs.size(); ++i) {
        const FormInput& input = form.inputs[i];
        if (i == kUpperRowInputs) {
            row = 1;
            column = 0;
        }
        QWidget* widget = MakeInput(input);
        m_inputs.push_back(widget);
        auto* label = new QLabel(input.label);
        label->setBuddy(widget);
        const Qt::Alignment labelAlignment = input.type == FormInput::LongText ? Qt::AlignTop : Qt::AlignVCenter;
        grid->addWidget(label, row, column++, Qt::AlignRight | labelAlignment);

        // A long box, and the form's last input (原因, 任务, 备注), take the rest of their row.
        const bool takesTheRow = input.type == FormInput::LongText || i + 1 == form.inputs.size();
        const int span = takesTheRow ? 2 * kUpperRowInputs - column : 1;
        if (input.type == FormInput::Archive) {
            m_archiveBox = qobject_cast<QLineEdit*>(widget);
            auto* browse = new QPushButton(QStringLiteral("浏览文件"));
            browse->setObjectName(QStringLiteral("按钮_浏览"));
            // Enter on the focused button browses, as a click would; elsewhere Enter confirms.
            browse->setAutoDefault(true);
            connect(browse, &QPushButton::clicked, this, &RecordForm::ArchiveFile);
            auto* archive = new QHBoxLayout;
            archive->setSpacing(2);
            archive->addWidget(widget, 1);
            archive->addWidget(browse);
            grid->addLayout(archive, row, column, 1, span);
        } else {
            grid->addWidget(widget, row, column, 1, span);
        }
        column += span;
        if (input.type == FormInput::Date)
            m_dateBox = qobject_cast<QLineEdit*>(widget);
    }
    for (int pair = 0; pair < kUpperRowInputs; ++pair)
        grid->setColumnStretch(2 * pair + 1, 1);
    grid->setRowStretch(2, 1);

    auto* tabs = new QTabWidget;
    tabs->addTab(frame, QStringLiteral("资料录入区"));

    auto* confirm = new QPushButton(form.confirmText);
    confirm->setObjectName(form.confirmControl);
    confirm->setAutoDefault(false);
    // Enter confirms from any input but a multi-line box, where it starts a new line; Esc closes
    // the form (the dialog's own keys).
    confirm->setDefault(true);
    confirm->setMinimumWidth(120);
    connect(confirm, &QPushButton::clicked, this, &RecordForm::Confirm);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(confirm);

    auto* statusBar = new QStatusBar;
    statusBar->setSizeGripEnabled(false);
    m_statusBar = statusBar;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->setSpacing(4);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);
    layout->addWidget(statusBar);
}

void RecordForm::Refuse(const QString& what, const QString& why)
{
    // An empty value is still named as one: "班级必须是整数：" says the box was left empty.
    ReportFailure(m_prompter, this, why.isEmpty() && !what.endsWith(u'。') ? what + u'：' : what, why);
}

std::optional<QVariantList> RecordForm::CollectValues()
{
    // A value the column cannot hold would be stored as a null or a zero, or refused by the
    // database after the fact; the teacher is told instead, and keeps the inputs to correct them.
    QVariantList values;
    const std::vector<FormInput>& inputs = m_kind.entryForm.inputs;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const FormInput& input = inputs[i];
        const QString text = InputText(m_inputs[i]);
        if ((input.type == FormInput::Class || input.type == FormInput::Number) && text.isEmpty()) {
            Refuse(QStringLiteral("没有可选的%1").arg(input.column), QStringLiteral("请先在学生信息中登记学生。"));
            return std::nullopt;
        }
        const RecordColumn* column = m_kind.FindColumn(input.column);
        const ColumnType type = column ? column->type : ColumnType::Text;
        if (type == ColumnType::Integer) {
            bool isNumber = false;
            const qlonglong number = text.trimmed().toLongLong(&isNumber);
            if (!isNumber) {
                Refuse(QStringLiteral("%1必须是整数").arg(input.column), text);
                return std::nullopt;
            }
            values << number;
        } else if (type == ColumnType::Amount) {
            const std::optional<qint64> cents = AmountText::CentsOf(text);
            if (!cents) {
                Refuse(QStringLiteral("%1必须是金额，最多两位小数，例如12.50").arg(input.column), text);
                return std::nullopt;
            }
            values << AmountText::Yuan(*cents);
        } else if (type == ColumnType::Date) {
            const std::optional<QDateTime> date = DateText::Parse(text.trimmed());
            if (!date) {
                Refuse(QStringLiteral("%1必须是日期，例如2015-3-7").arg(input.column), text);
                return std::nullopt;
            }
            values << date->date();
        } else {
            values << text;
        }
    }
    return values;
}

std::optional<bool> RecordForm::HasMeetingOn(const QDate& day)
{
    const Result<int> held = m_state.Records().CountOnDate(m_kind.name, day);
    if (!held) {
        Refuse(QStringLiteral("无法查询%1").arg(m_kind.name), held.Error());
        return std::nullopt;
    }
    return *held >= 1;
}

void RecordForm::Confirm()
{
    const std::optional<QVariantList> values = CollectValues();
    if (!values)
        return;

    if (m_kind.entryForm.onePerDay) {
        const int dateIndex = static_cast<int>(m_kind.ColumnNames().indexOf(QStringLiteral("日期")));
        const std::optional<bool> held = HasMeetingOn(values->value(dateIndex).toDate());
        if (!held)
            return;
        if (*held) {
            m_prompter.ShowMessage(this, kNoticeTitle, QStringLiteral("一天开两次班会，有意思么？搞不懂···"),
                                   MessageIcon::Warning);
            return;
        }
    }

    if (const Outcome inserted = m_state.Records().Insert(m_kind.name, {*values}); !inserted) {
        Refuse(QStringLiteral("保存%1失败").arg(m_kind.name), inserted.Error());
        return;
    }
    emit recordsChanged();
    ShowSavedNote(*values);
}

void RecordForm::ShowSavedNote(const QVariantList& values)
{
    // The inputs stay as they are for the next record, so the note names the record just kept.
    const QStringList columns = m_kind.ColumnNames();
    const qsizetype nameIndex = columns.indexOf(QStringLiteral("姓名"));
    const QString saved = nameIndex >= 0
        ? values.value(nameIndex).toString()
        : QStringLiteral("%1班的%2").arg(values.value(columns.indexOf(QStringLiteral("班级"))).toString(), m_kind.name);
    m_statusBar->showMessage(QStringLiteral("已保存：") + saved, kSavedNoteMilliseconds);
}

void RecordForm::ArchiveFile()
{
    if (!m_archiveBox || !m_dateBox)
        return;
    const QString day = m_dateBox->text().trimmed();
    if (!IsPlainDate(day)) {
        Refuse(QStringLiteral("存档文件按会议日期存放，日期须写成年-月-日，例如2015-3-7"), m_dateBox->text());
        return;
    }
    const std::optional<QString> chosen = m_prompter.AskOpenFile(this, QStringLiteral("浏览文件"), m_state.paths.root,
                                                                 {QStringLiteral("全部文件（*.*）")});
    if (!chosen)
        return;
    const QString fileName = QFileInfo(*chosen).fileName();
    // "|" ends each name in the 存档 list.
    if (fileName.contains(u'|')) {
        Refuse(QStringLiteral("文件名不能含有“|”，请修改原文件名后再存档"), fileName);
        return;
    }

    const QString directory = QDir(m_state.user.semester.classMeetingDirectory).filePath(day);
    if (!FileServices::IsDirectory(directory) && !FileServices::CreateDirectoryPath(directory)) {
        Refuse(QStringLiteral("无法创建存档目录"), QDir::toNativeSeparators(directory));
        return;
    }
    const QString target = QDir(directory).filePath(fileName);
    if (QFileInfo::exists(target)) {
        m_prompter.ShowMessage(this, kNoticeTitle,
                               QStringLiteral("文件重名，请修改原文件名，然后再次执行上述操作即可！"),
                               MessageIcon::Warning);
        return;
    }
    // The name is listed only once the file is really kept.
    if (!QFile::copy(*chosen, target)) {
        Refuse(QStringLiteral("无法把文件复制到存档目录"), QDir::toNativeSeparators(*chosen));
        return;
    }
    m_archiveBox->setText(m_archiveBox->text() + fileName + u'|');
}
