#pragma once

#include <QList>
#include <QString>

// The column widths a person gave each record kind's grid, kept in settings.ini from one run to
// the next with the grid's font step they were given at: at another font step the columns are
// fitted afresh.
//
// Widths that cannot be written cost the person their widths at the next start and nothing else:
// the writers answer nothing.
class ColumnWidthMemory
{
public:
    explicit ColumnWidthMemory(QString settingsPath);

    // The widths kept for the kind at the font step, one per column in table order; empty when
    // none are, when they were kept at another step, or when the file holds no widths there
    // (a hand-edited file).
    QList<int> Widths(const QString& kind, int fontStep) const;
    void Remember(const QString& kind, int fontStep, const QList<int>& widths);
    // Forgets every kind's widths: the font changed to that step.
    void ForgetAll(int fontStep);

private:
    QString m_settingsPath;
};
