/*
 * Shows what a backup archive holds and lets the person restore all of it or one semester. The
 * constructor builds a summary line, a grid of record counts with a row per semester and a column
 * per record kind, the two choices and the buttons. The caller reads ChosenSemester after the
 * dialog is accepted. The grid and the semester box are filled from the same list in the same
 * order, so a grid row number is also the box index.
 */
#include "RestoreDialog.h"

#include "BackupContents.h"
#include "DateText.h"
#include "RecordKinds.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString SizeText(qint64 bytes)
{
    // Below 1 MiB the size is shown in KB, rounded up: 1 byte and 1024 bytes both give "1 KB",
    // 1025 gives "2 KB", and 0 gives "0 KB".
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
    // From 1 MiB on the size is shown in MB with one decimal, so 1572864 bytes give "1.5 MB".
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / (1024 * 1024), 0, 'f', 1);
}

} // namespace

RestoreDialog::RestoreDialog(const BackupContents& contents, const QString& archive, const QString& keptFolder,
                             QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("从备份恢复"));
    resize(900, 460);

    // The creation time is shown in local time, with the date as a list date and the time as
    // HH:mm.
    const QDateTime created = contents.created.toLocalTime();
    // The four-string arg fills %1 to %4 in one pass, and the two later calls fill %5 and %6 in
    // turn.
    auto* about = new QLabel(QStringLiteral("备份文件：%1\n备份时间：%2 %3　　程序版本：%4　　共 %5 个文件，%6")
                                 .arg(QDir::toNativeSeparators(archive), DateText::ListDateText(created.date()),
                                      created.time().toString(QStringLiteral("HH:mm")), contents.programVersion)
                                 .arg(contents.fileCount)
                                 .arg(SizeText(contents.byteCount)),
                             this);
    about->setObjectName(QStringLiteral("标签_备份说明"));
    about->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* records = new QTableWidget(static_cast<int>(contents.semesters.size()),
                                     static_cast<int>(RecordKinds().size()) + 1, this);
    records->setObjectName(QStringLiteral("表格_学期记录"));
    records->setAccessibleName(QStringLiteral("备份中各学期的记录条数"));
    records->setEditTriggers(QAbstractItemView::NoEditTriggers);
    records->setSelectionBehavior(QAbstractItemView::SelectRows);
    records->verticalHeader()->hide();
    QStringList headers = {QStringLiteral("学期")};
    for (const RecordKind& kind : RecordKinds())
        headers << kind.name;
    records->setHorizontalHeaderLabels(headers);
    for (int row = 0; row < records->rowCount(); ++row) {
        const BackupContents::Semester& semester = contents.semesters[static_cast<size_t>(row)];
        records->setItem(row, 0, new QTableWidgetItem(semester.name));
        for (size_t kind = 0; kind < semester.recordCounts.size(); ++kind) {
            const int count = semester.recordCounts[kind];
            // A count that could not be taken: the table is missing from that semester's file.
            auto* item = new QTableWidgetItem(count < 0 ? QStringLiteral("—") : QString::number(count));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            records->setItem(row, static_cast<int>(kind) + 1, item);
        }
    }
    records->resizeColumnsToContents();

    m_whole = new QRadioButton(QStringLiteral("恢复全部数据（所有学期、账号、备课笔记和设置）"), this);
    m_whole->setObjectName(QStringLiteral("单选框_全部数据"));
    m_whole->setChecked(true);
    m_semester = new QRadioButton(QStringLiteral("只恢复一个学期："), this);
    m_semester->setObjectName(QStringLiteral("单选框_单个学期"));
    m_semesters = new QComboBox(this);
    m_semesters->setObjectName(QStringLiteral("组合框_学期"));
    m_semesters->setAccessibleName(QStringLiteral("要恢复的学期"));
    for (const BackupContents::Semester& semester : contents.semesters)
        m_semesters->addItem(semester.name);
    // The box starts off, matching the unchecked single-semester button, and follows that button
    // through toggled below.
    m_semesters->setEnabled(false);
    // With no semesters in the backup the single-semester choice cannot be picked, so
    // ChosenSemester then returns empty.
    m_semester->setEnabled(m_semesters->count() > 0);
    connect(m_semester, &QRadioButton::toggled, m_semesters, &QComboBox::setEnabled);
    // Picking a semester in the grid picks it for a restore of it alone.
    connect(records, &QTableWidget::currentCellChanged, this, [this](int row) {
        // The row is -1 when the grid has no current cell, and that leaves the box as it was.
        if (row >= 0)
            m_semesters->setCurrentIndex(row);
    });

    auto* warning = new QLabel(QStringLiteral("恢复会替换现有的数据。恢复之前，现有的数据会先备份到：\n%1\n"
                                              "恢复完成后 Lumora 会重新启动，请重新登录。")
                                   .arg(QDir::toNativeSeparators(keptFolder)),
                               this);
    warning->setObjectName(QStringLiteral("标签_恢复提示"));
    warning->setWordWrap(true);

    auto* start = new QPushButton(QStringLiteral("开始恢复"), this);
    start->setObjectName(QStringLiteral("按钮_恢复"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("按钮_取消"));
    // Nothing is replaced by a stray Enter.
    cancel->setDefault(true);
    // Accepting only closes the dialog; the caller reads ChosenSemester and does the restore.
    connect(start, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* semesterRow = new QHBoxLayout;
    semesterRow->addWidget(m_semester);
    semesterRow->addWidget(m_semesters, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(start);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(about);
    layout->addWidget(records, 1);
    layout->addWidget(m_whole);
    layout->addLayout(semesterRow);
    layout->addWidget(warning);
    layout->addLayout(buttons);
}

QString RestoreDialog::ChosenSemester() const
{
    // An empty string means all the data. Otherwise this is the box's current text, a semester
    // name taken from the backup.
    return m_semester->isChecked() ? m_semesters->currentText() : QString();
}
