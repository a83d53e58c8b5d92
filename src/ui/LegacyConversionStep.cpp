/*
 * Runs the start-up conversion of earlier-version database files under a progress window, then
 * shows one summary message. ConvertLegacyFilesAtStart keeps only pending files, relabels the
 * monitor from the conversion's callback, and hands the summary to LegacySummaryText.
 */
#include "LegacyConversionStep.h"

#include "Prompter.h"

#include <QDir>
#include <QLocale>

namespace {

const QString kTitle = QStringLiteral("转换早期版本的数据");

} // namespace

LegacyConversion::Summary ConvertLegacyFilesAtStart(Prompter& prompter, const QString& root,
                                                    const QList<LegacyConversion::DatabaseFile>& files)
{
    const QList<LegacyConversion::DatabaseFile> pending = LegacyConversion::PendingFiles(files);
    // With nothing pending there is no window and no message, and the summary is empty.
    if (pending.isEmpty())
        return {};
    const std::unique_ptr<ProgressMonitor> monitor
        = prompter.BeginProgress(nullptr, kTitle, QStringLiteral("正在转换早期 Windows 版本的数据文件……"));
    QString shownStep;
    const LegacyConversion::Summary summary = LegacyConversion::ConvertFiles(
        root, pending, [&](const QString& file, const QString& table, qint64 done, qint64 total) {
            // Until the file's reading has got to its first table, only the file is named.
            QString step = QStringLiteral("正在转换 %1").arg(QDir::toNativeSeparators(file));
            if (!table.isEmpty())
                step += QStringLiteral("\n表“%1”").arg(table);
            // The callback may repeat the same file and table; the label is replaced only when
            // that text changes.
            if (step != shownStep) {
                monitor->SetLabel(step);
                shownStep = step;
            }
            // The callback returns the monitor's answer for these counts, which is how the
            // window's cancel reaches ConvertFiles.
            return monitor->Advance(done, total);
        });
    // Failures or a cancel make the message a warning.
    const bool clean = summary.failures.isEmpty() && !summary.cancelled;
    prompter.ShowMessage(nullptr, kTitle, LegacySummaryText(summary),
                         clean ? MessageIcon::Information : MessageIcon::Warning);
    return summary;
}

QString LegacySummaryText(const LegacyConversion::Summary& summary)
{
    const QLocale locale(QLocale::Chinese, QLocale::China);
    QStringList parts;
    // The conversion paragraph needs at least one converted file, so a run where every file failed
    // shows only the failure list.
    if (summary.files > 0) {
        parts << QStringLiteral(
                     "已把早期 Windows 版本的数据转换为本程序的格式。\n共 %1 个文件，%2 张表，%3 条记录。\n\n"
                     "原来的文件原样保存在：\n%4")
                     .arg(summary.files)
                     .arg(summary.tables)
                     .arg(locale.toString(summary.rows), QDir::toNativeSeparators(summary.backupDirectory));
    }
    if (!summary.notes.isEmpty())
        parts << QStringLiteral("转换时发现：\n%1")
                     .arg(QStringLiteral("· ") + summary.notes.join(QStringLiteral("\n· ")));
    if (!summary.failures.isEmpty()) {
        parts << QStringLiteral("下列文件没有转换，保持原样：\n%1")
                     .arg(QStringLiteral("· ") + summary.failures.join(QStringLiteral("\n· ")));
    }
    if (summary.cancelled)
        parts << QStringLiteral("转换已取消：其余文件保持原样，下次启动时再转换。");
    return parts.join(QStringLiteral("\n\n"));
}
