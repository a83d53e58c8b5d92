#pragma once

#include "StatisticDefinitions.h"

#include <QDate>
#include <QStringList>
#include <QWidget>

class ProgramState;
class QComboBox;
class QDateEdit;
class QPushButton;

// The bar above a statistic: which statistic, which class, which days (the semester, this month or
// days of the person's choosing), and the 导出 and 打印 buttons. Says changed() whenever a choice
// does, except while Refill() puts the choices back.
class StatisticChoices : public QWidget
{
    Q_OBJECT

public:
    explicit StatisticChoices(QWidget* parent = nullptr);

    // Offers the statistics the user may view and the semester's classes, keeping the choices made
    // where they are still offered. Answers the reasons a permission file could not be read.
    QStringList Refill(ProgramState& state);
    // Chooses the statistic of that title; false when it is not offered.
    bool Choose(const QString& title);

    // The chosen statistic; null when none is offered.
    const StatisticDefinition* Chosen() const;
    StatisticRange Range() const;
    // The class and the days chosen, as a printed page's details say them.
    QString ClassText() const;
    QString RangeText() const;
    // 导出 and 打印 go with a statistic shown.
    void EnableCommands(bool enabled);

signals:
    void changed();
    void exportClicked();
    void printClicked();

private:
    void ShowRangeChoice();
    void Changed();

    QComboBox* m_statisticChoice = nullptr;
    QComboBox* m_classChoice = nullptr;
    QComboBox* m_rangeChoice = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_print = nullptr;
    // The semester's first and last day; invalid when the catalog does not know them.
    QDate m_semesterStart;
    QDate m_semesterEnd;
    bool m_refilling = false;
};
