#pragma once

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QTableWidget>
#include <QTest>
#include <QWindow>

#include <algorithm>

// What both programs' timetable tests do with a window's timetable grid (超级列表框1) and the
// chooser laid over it (组合框1), as the person would. A test class derives from it besides
// QObject and names its window.
class TimetableGridDriver
{
public:
    virtual ~TimetableGridDriver() = default;

protected:
    virtual QWidget* Window() const = 0;

    QTableWidget* Grid() const { return Window()->findChild<QTableWidget*>(QStringLiteral("超级列表框1")); }
    QComboBox* Chooser() const { return Window()->findChild<QComboBox*>(QStringLiteral("组合框1")); }

    QStringList ChooserEntries() const
    {
        QStringList entries;
        for (int entry = 0; entry < Chooser()->count(); ++entry)
            entries << Chooser()->itemText(entry);
        return entries;
    }

    QList<QStringList> GridTexts() const
    {
        QList<QStringList> rows;
        for (int row = 0; row < Grid()->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < Grid()->columnCount(); ++column)
                cells << Grid()->item(row, column)->text();
            rows << cells;
        }
        return rows;
    }

    // The middle of a cell; a row past the last is placed below it.
    QPoint CellCenter(int row, int column) const
    {
        const int last = Grid()->rowCount() - 1;
        QRect cell = Grid()->visualItemRect(Grid()->item(std::min(row, last), column));
        if (row > last)
            cell.translate(0, (row - last) * cell.height());
        return cell.center();
    }

    void DoubleClick(int row, int column) const
    {
        const QPoint at = CellCenter(row, column);
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // A left click at a point of the widget, through its window as the mouse's clicks go.
    static void ClickThroughWindow(QWidget* widget, const QPoint& at)
    {
        QWidget* window = widget->window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(window, at));
    }

    // The focus moves elsewhere, as when the person clicks outside the chooser.
    void LeaveChooser() const
    {
        QFocusEvent leave(QEvent::FocusOut, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(Chooser(), &leave);
    }
};
