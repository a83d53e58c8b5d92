#pragma once

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QTimer;

// The search bar above the grid: the quick search (one box, any column), and beside it the field,
// the comparison and the order chosen from lists, the text compared with, 查询 and 清空条件.
class SearchBar : public QWidget
{
    Q_OBJECT

public:
    explicit SearchBar(QWidget* parent = nullptr);

    QString Field() const;
    // The comparison chosen: "=", ">", "<", or "*" for none.
    QString Comparison() const;
    // "ASC", "DESC", or "*" for none.
    QString Order() const;
    QString Text() const;
    QString QuickText() const;
    // Puts the focus into the quick search with its text selected, to be typed over.
    void FocusQuickSearch();
    // Empties the quick search without searching: another kind is shown.
    void ClearQuickText();
    // Offers these fields; the field chosen stays chosen, so that the next search asks about it again.
    void OfferFields(const QStringList& fields);
    void ShowComparisons();
    void Clear();

signals:
    void searchRequested();
    void clearRequested();
    // Enter in the quick search, or a pause in typing there.
    void quickSearchRequested(const QString& text);

private:
    QComboBox* m_fieldChoice;
    QComboBox* m_conditionChoice;
    QComboBox* m_orderChoice;
    QLineEdit* m_searchText;
    QLineEdit* m_quickText;
    QTimer* m_typingPause;
};
