#pragma once

#include "PrintTable.h"

#include <QDate>
#include <QPageLayout>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class GlyphTable;
class QPageRanges;
class QPagedPaintDevice;
class TableRowSource;

// Printed tables on A4 paper, for a printer or a PDF file. Every page carries the table's
// heading, its details and the print date, the table's header row, and "第 n 页 / 共 N 页" at its
// foot. Columns share the paper's width by what their texts need; a text longer than its
// column wraps, at a word or between Chinese characters, and a word wider than its column breaks
// anywhere, so no text is ever cut off. When the columns do not fit portrait paper at a readable
// size the whole job turns to landscape, and when they do not fit that either the type gets
// smaller. Text is set in Noto Sans CJK SC, which a PDF carries embedded.
//
// The rows are read from their sources as they are laid out, never kept: a table is read once to
// measure its columns and once to count its pages when planned, and once more to paint them.
class TablePrintJob
{
public:
    enum class Outcome
    {
        Done,
        Cancelled,
        Failed,
    };

    // Called as each page begins with the pages done and all pages; false stops the painting.
    using Progress = std::function<bool(int donePages, int allPages)>;

    explicit TablePrintJob(QDate printDate);
    ~TablePrintJob();
    TablePrintJob(const TablePrintJob&) = delete;
    TablePrintJob& operator=(const TablePrintJob&) = delete;

    // Each table begins on a page of its own, in the order added.
    void AddTable(PrintTable table, std::unique_ptr<TableRowSource> rows);

    // Measures the tables for A4 paper: the orientation, the type size, the columns' widths and
    // the pages. False, with the reason, when a table's rows cannot be read.
    bool Plan(QString& error);
    // After Plan: A4 in the orientation the tables need, with the job's margins.
    QPageLayout PageLayout() const;
    int PageCount() const;
    qint64 RowCount() const;
    // The first table's title; names the job and its PDF.
    QString Title() const;
    // The planned widths of a table's columns (tables counted from 0 in the order added), in the
    // job's units from the paint area's left edge.
    std::vector<qreal> ColumnWidths(int table) const;

    // Paints the pages on the device, whose page layout is best PageLayout(): a device with
    // another page (the print dialog's choice) has the tables fitted to its page instead. A device
    // with page ranges gets the pages in them only, and nothing after the last is laid out.
    Outcome Paint(QPagedPaintDevice& device, QString& error, const Progress& progress = {});
    // Writes the pages as a PDF through Qt's PDF writer. The file at path is replaced only when
    // the whole PDF has been written.
    Outcome WritePdf(const QString& path, QString& error, const Progress& progress = {});
    // The same on the paper and with the pages a print dialog chose, for a printer that prints
    // into a PDF file.
    Outcome WritePdf(const QString& path, const QPageLayout& layout, const QPageRanges& ranges, QString& error,
                     const Progress& progress = {});

    // The job's units: 1/1200 inch.
    static constexpr qreal kDotsPerInch = 1200;
    // The paint area of a page of that layout, in the job's units.
    static QSizeF BodySize(const QPageLayout& layout);

private:
    struct Section;
    struct Painting;

    bool Measure(Section& section, QString& error);
    bool PlanSection(Section& section, QSizeF body, QString& error);
    // Reads the section's rows, page by page: counts them, or with painting, paints them.
    // False, with the reason, when the rows could not be read.
    bool Walk(Section& section, Painting* painting, QString& error);
    // The glyph tables are made once the job first measures, in a running GUI application.
    void PrepareGlyphs();

    QDate m_printDate;
    std::vector<std::unique_ptr<Section>> m_sections;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    std::unique_ptr<GlyphTable> m_glyphs;
    std::unique_ptr<GlyphTable> m_boldGlyphs;
};
