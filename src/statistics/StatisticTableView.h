#pragma once

#include "StatisticTable.h"

#include <QList>
#include <QStringList>
#include <QTableWidget>

// A statistic's table as the page shows it: sortable by any column, figures on the right, the
// total row in bold. Each row remembers which row of the statistic it is, wherever a sort puts it.
class StatisticTableView : public QTableWidget
{
    Q_OBJECT

public:
    explicit StatisticTableView(QWidget* parent = nullptr);

    void Show(const StatisticTable& table);
    void ShowNothing();
    // The statistic's row shown at that place, sorted or not.
    int SourceRow(int shownRow) const;
    // The texts of the rows in the order shown.
    QList<QStringList> ShownTexts() const;
};
