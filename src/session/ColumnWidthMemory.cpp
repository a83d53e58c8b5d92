/*
 * Keeps each record kind's grid column widths in an INI settings file, as one comma-joined text
 * per kind beside one font step that all kinds share. Every call opens the file afresh.
 */
#include "ColumnWidthMemory.h"

#include <QSettings>
#include <QStringList>

namespace {

const QString kGroup = QStringLiteral("columnWidths");
const QString kFontStepKey = QStringLiteral("fontStep");

} // namespace

ColumnWidthMemory::ColumnWidthMemory(QString settingsPath)
    : m_settingsPath(std::move(settingsPath))
{
}

QList<int> ColumnWidthMemory::Widths(const QString& kind, int fontStep) const
{
    QSettings file(m_settingsPath, QSettings::IniFormat);
    file.beginGroup(kGroup);
    // A missing step reads as 0, so widths asked for at any step other than the stored one come
    // back empty.
    if (file.value(kFontStepKey).toInt() != fontStep)
        return {};
    QList<int> widths;
    for (const QString& text : file.value(kind).toString().split(u',', Qt::SkipEmptyParts)) {
        bool isNumber = false;
        const int width = text.toInt(&isNumber);
        // One bad entry empties the whole answer: "120,x,80" gives no widths, not two.
        if (!isNumber || width <= 0)
            return {};
        widths << width;
    }
    return widths;
}

void ColumnWidthMemory::Remember(const QString& kind, int fontStep, const QList<int>& widths)
{
    QStringList texts;
    for (const int width : widths)
        texts << QString::number(width);
    QSettings file(m_settingsPath, QSettings::IniFormat);
    file.beginGroup(kGroup);
    file.setValue(kFontStepKey, fontStep);
    file.setValue(kind, texts.join(u','));
}

void ColumnWidthMemory::ForgetAll(int fontStep)
{
    QSettings file(m_settingsPath, QSettings::IniFormat);
    file.remove(kGroup);
    file.beginGroup(kGroup);
    file.setValue(kFontStepKey, fontStep);
}
