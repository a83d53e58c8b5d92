#include "TablePrintJob.h"

#include "DateText.h"
#include "GlyphTable.h"
#include "PdfCharacterMapFilter.h"
#include "TableRowSource.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPageRanges>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QSaveFile>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// The job lays out in dots of 1/1200 inch, whatever the device's resolution, so that a preview
// and the PDF or the printer break their lines and pages alike.
constexpr qreal kDotsPerInch = TablePrintJob::kDotsPerInch;
constexpr qreal kDotsPerPoint = kDotsPerInch / 72;
constexpr qreal kDotsPerMm = kDotsPerInch / 25.4;
constexpr qreal kMarginMm = 12;

// Lengths that follow the type size, in ems of the cells' font.
constexpr qreal kLinePitchEm = 1.3;
// From a line's top to its baseline: Chinese characters fill an em box from 0.88 em above the
// baseline to 0.12 em below it, which this centres in the line.
constexpr qreal kBaselineEm = (kLinePitchEm - 1.0) / 2 + 0.88;
constexpr qreal kPadXEm = 0.4;
constexpr qreal kPadYEm = 0.2;
// Room beyond a column's measured text: widths measured once in ems come out a little different at
// each size, and a number one dot too wide for its column would break.
constexpr qreal kSlackEm = 0.25;
// A column that cannot have all its text on one line still gets six characters a line, where
// the paper allows: narrower, Chinese text is hard to read.
constexpr qreal kReadableEm = 6;
// A longer word (a web address) breaks anywhere rather than widen its column further.
constexpr qreal kLongestWordEm = 16;
constexpr qreal kPointStep = 0.5;

constexpr qreal kTitlePoints = 16;
constexpr qreal kSmallPoints = 9;
constexpr qreal kGapMm = 1.5;
constexpr qreal kRuleMm = 0.2;
// Rounding between plans and devices: a page this much smaller or larger counts as the same.
constexpr qreal kSameSizeDots = 2;
constexpr qreal kEpsilonDots = 0.5;

const QString kFontFamily = QStringLiteral("Noto Sans CJK SC");

QFont PrintFont(qreal pixels, bool bold)
{
    QFont font(kFontFamily);
    font.setPixelSize(std::max(1, qRound(pixels)));
    font.setBold(bold);
    // Widths then grow in step with the size, so a width measured once holds at every size.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Every glyph then comes straight from the font's character map, so that a PDF reader can tell
    // the text it stands for: shaped alternates (a "0" between slashes) have no character.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Line breaks in stored texts end a line; tabs are spaces.
QString PrintableText(const QString& text)
{
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    for (QChar& c : result) {
        if (c == u'\n' || c == u'\r')
            c = QChar::LineSeparator;
        else if (c == u'\t')
            c = u' ';
    }
    return result;
}

bool IsBlank(const QStringList& cells)
{
    return std::all_of(cells.begin(), cells.end(), [](const QString& cell) { return cell.trimmed().isEmpty(); });
}

Qt::Alignment HorizontalAlignment(PrintAlignment alignment)
{
    switch (alignment) {
    case PrintAlignment::Center:
        return Qt::AlignHCenter;
    case PrintAlignment::Right:
        return Qt::AlignRight;
    case PrintAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

// What a column's texts need, in ems: all on one line, and their longest unbreakable word.
struct ColumnNeed
{
    qreal naturalEm = 0;
    qreal longestWordEm = 0;

    void Add(const QString& text, GlyphTable& glyphs)
    {
        for (const QString& line : text.split(QChar::LineSeparator)) {
            const qreal em = glyphs.WidthEm(line);
            naturalEm = std::max(naturalEm, em);
            if (em <= longestWordEm)
                continue;
            // Only a text longer than any word so far can hold a longer word.
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
            qsizetype start = 0;
            while (breaks.toNextBoundary() >= 0) {
                const qsizetype end = breaks.position();
                const qreal word = glyphs.WidthEm(QStringView(line).sliced(start, end - start).trimmed());
                longestWordEm = std::max(longestWordEm, std::min(word, kLongestWordEm));
                start = end;
            }
        }
    }
    // The width that keeps the column readable: all of it, up to six characters, and never less
    // than its longest word.
    qreal ReadableEm() const { return std::max(longestWordEm, std::min(naturalEm, kReadableEm)); }
};

// One cell as laid out in its column: lines of glyphs, or, for a text with a character the font
// lacks, a layout of Qt's that draws that character in another font.
struct CellShape
{
    QString text;
    QList<GlyphTable::Line> lines;
    std::unique_ptr<QTextLayout> layout;
    int lineCount = 1;
};

// The cells' font and the lengths that follow from it, in dots.
struct TypeSize
{
    qreal points = 10;
    qreal em = 0;
    QFont font;
    QFont bold;
    qreal pitch = 0;
    qreal baseline = 0;
    qreal padX = 0;
    qreal padY = 0;

    explicit TypeSize(qreal typePoints = 10)
        : points(typePoints)
        , em(typePoints * kDotsPerPoint)
        , font(PrintFont(em, false))
        , bold(PrintFont(em, true))
        , pitch(em * kLinePitchEm)
        , baseline(em * kBaselineEm)
        , padX(em * kPadXEm)
        , padY(em * kPadYEm)
    {
    }
};

void ShapeCell(CellShape& cell, const QString& text, GlyphTable& glyphs, const QFont& font, qreal width,
               PrintAlignment alignment, const TypeSize& type)
{
    cell.text = PrintableText(text);
    cell.layout.reset();
    if (glyphs.Covers(cell.text)) {
        cell.lines = glyphs.Lines(cell.text, width / type.em);
        cell.lineCount = static_cast<int>(cell.lines.size());
        return;
    }
    cell.lines.clear();
    cell.layout = std::make_unique<QTextLayout>(cell.text, font);
    QTextOption option(HorizontalAlignment(alignment));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    cell.layout->setTextOption(option);
    cell.layout->beginLayout();
    int count = 0;
    for (QTextLine line = cell.layout->createLine(); line.isValid(); line = cell.layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, count * type.pitch + type.baseline - line.ascent()));
        ++count;
    }
    cell.layout->endLayout();
    cell.lineCount = std::max(count, 1);
}

// Lines [first, last) of a cell whose text box starts at (left, top).
void DrawCell(QPainter& painter, const CellShape& cell, GlyphTable& glyphs, qreal left, qreal top, qreal width,
              int first, int last, PrintAlignment alignment, const TypeSize& type)
{
    if (cell.layout) {
        for (int index = first; index < std::min(last, cell.layout->lineCount()); ++index)
            cell.layout->lineAt(index).draw(&painter, QPointF(left, top - first * type.pitch));
        return;
    }
    for (int index = first; index < std::min<int>(last, static_cast<int>(cell.lines.size())); ++index) {
        const GlyphTable::Line& line = cell.lines[index];
        if (line.length == 0)
            continue;
        const qreal lineWidth = line.widthEm * type.em;
        qreal x = left;
        if (alignment == PrintAlignment::Right)
            x = left + width - lineWidth;
        else if (alignment == PrintAlignment::Center)
            x = left + (width - lineWidth) / 2;
        painter.drawGlyphRun(QPointF(x, top + (index - first) * type.pitch + type.baseline),
                             glyphs.Run(QStringView(cell.text).sliced(line.start, line.length), type.em));
    }
}

QString PageNumberText(int page, int pages)
{
    return QStringLiteral("第 %1 页 / 共 %2 页").arg(page).arg(pages);
}

} // namespace

struct TablePrintJob::Section
{
    PrintTable table;
    std::unique_ptr<TableRowSource> rows;

    bool measured = false;
    std::vector<ColumnNeed> needs;
    qint64 rowCount = 0;

    // The plan for a page of body's size.
    QSizeF body;
    TypeSize type;
    std::vector<qreal> widths;
    qreal headerHeight = 0;
    qreal fillExtra = 0; // added to every row that is not blank, to fill the page
    int pages = 0;

    // What the last walk found.
    int mostPagesOfAGroup = 0;
    qreal rowsHeight = 0;
    int filledRows = 0;

    int ColumnCount() const { return static_cast<int>(table.columns.size()); }
    // The columns' cells of a row from its source, as many as there are columns.
    QStringList ColumnCells(QStringList cells, QString* group) const
    {
        if (table.grouped) {
            if (group)
                *group = cells.value(0);
            if (!cells.isEmpty())
                cells.removeFirst();
        }
        while (cells.size() < ColumnCount())
            cells << QString();
        return cells.mid(0, ColumnCount());
    }
    qreal ReadableWidth(const TypeSize& size) const
    {
        qreal sum = 0;
        for (const ColumnNeed& need : needs)
            sum += (need.ReadableEm() + kSlackEm) * size.em + 2 * size.padX;
        return sum;
    }
};

// Where the pages go while a job paints: the painter and its device, which pages are wanted and
// how far the job has come.
struct TablePrintJob::Painting
{
    QPainter& painter;
    QPagedPaintDevice& device;
    QPageRanges ranges;
    QDate printDate;
    Progress progress;
    int pages = 0; // of the whole job
    int page = 0; // the page being laid out, from 1
    bool pageOpen = false; // the device has a page begun with content
    bool visible = false; // the page being laid out is wanted
    bool cancelled = false;
    bool pastLastWanted = false; // the pages after the device's range are not laid out at all

    bool Stopped() const { return cancelled || pastLastWanted; }
};

namespace {

// The parts of a page, from its top, in dots.
struct PageGeometry
{
    qreal width = 0;
    qreal titleHeight = 0;
    qreal detailsTop = 0;
    qreal detailsHeight = 0;
    qreal tableTop = 0;
    qreal tableBottom = 0;
    qreal footerTop = 0;

    explicit PageGeometry(QSizeF body)
        : width(body.width())
    {
        titleHeight = kTitlePoints * kDotsPerPoint * kLinePitchEm;
        detailsTop = titleHeight;
        detailsHeight = kSmallPoints * kDotsPerPoint * kLinePitchEm;
        tableTop = detailsTop + detailsHeight + kGapMm * kDotsPerMm;
        footerTop = body.height() - detailsHeight;
        tableBottom = footerTop - kGapMm * kDotsPerMm;
    }
};

} // namespace

TablePrintJob::TablePrintJob(QDate printDate)
    : m_printDate(printDate)
{
}

TablePrintJob::~TablePrintJob() = default;

void TablePrintJob::AddTable(PrintTable table, std::unique_ptr<TableRowSource> rows)
{
    auto section = std::make_unique<Section>();
    section->table = std::move(table);
    section->rows = std::move(rows);
    m_sections.push_back(std::move(section));
}

QSizeF TablePrintJob::BodySize(const QPageLayout& layout)
{
    return layout.paintRect(QPageLayout::Inch).size() * kDotsPerInch;
}

QPageLayout TablePrintJob::PageLayout() const
{
    return QPageLayout(QPageSize(QPageSize::A4), m_orientation, QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                       QPageLayout::Millimeter);
}

int TablePrintJob::PageCount() const
{
    int pages = 0;
    for (const auto& section : m_sections)
        pages += section->pages;
    return pages;
}

qint64 TablePrintJob::RowCount() const
{
    qint64 rows = 0;
    for (const auto& section : m_sections)
        rows += section->rowCount;
    return rows;
}

void TablePrintJob::PrepareGlyphs()
{
    if (!m_glyphs)
        m_glyphs = std::make_unique<GlyphTable>(PrintFont(1, false));
    if (!m_boldGlyphs)
        m_boldGlyphs = std::make_unique<GlyphTable>(PrintFont(1, true));
}

QString TablePrintJob::Title() const
{
    return m_sections.empty() ? QString() : m_sections.front()->table.title;
}

std::vector<qreal> TablePrintJob::ColumnWidths(int table) const
{
    if (table < 0 || table >= static_cast<int>(m_sections.size()))
        return {};
    return m_sections[static_cast<size_t>(table)]->widths;
}

bool TablePrintJob::Plan(QString& error)
{
    for (const auto& section : m_sections) {
        if (!Measure(*section, error))
            return false;
    }
    // Landscape only where a table needs it, and then for the whole job: one printer setting.
    m_orientation = QPageLayout::Portrait;
    const qreal portraitWidth = BodySize(PageLayout()).width();
    for (const auto& section : m_sections) {
        if (section->ReadableWidth(TypeSize(section->table.points)) > portraitWidth + kEpsilonDots)
            m_orientation = QPageLayout::Landscape;
    }
    const QSizeF body = BodySize(PageLayout());
    for (const auto& section : m_sections) {
        if (!PlanSection(*section, body, error))
            return false;
    }
    return true;
}

bool TablePrintJob::Measure(Section& section, QString& error)
{
    if (section.measured)
        return true;
    PrepareGlyphs();
    section.needs.assign(section.table.columns.size(), ColumnNeed());
    for (int column = 0; column < section.ColumnCount(); ++column)
        section.needs[static_cast<size_t>(column)].Add(
            PrintableText(section.table.columns[static_cast<size_t>(column)].caption), *m_boldGlyphs);
    if (!section.rows->Restart(error))
        return false;
    section.rowCount = 0;
    QStringList cells;
    while (section.rows->Next(cells)) {
        const QStringList columnCells = section.ColumnCells(cells, nullptr);
        for (int column = 0; column < section.ColumnCount(); ++column)
            section.needs[static_cast<size_t>(column)].Add(PrintableText(columnCells[column]), *m_glyphs);
        ++section.rowCount;
    }
    section.rows->Finish();
    if (const QString why = section.rows->StoppedBecause(); !why.isEmpty()) {
        error = why;
        return false;
    }
    section.measured = true;
    return true;
}

bool TablePrintJob::PlanSection(Section& section, QSizeF body, QString& error)
{
    section.body = body;
    const qreal width = body.width();
    const qreal smallest = std::min(section.table.points, section.table.minimumPoints);
    for (qreal points = section.table.points;; points -= kPointStep) {
        const bool lastTry = points - kPointStep < smallest - 0.01;
        section.type = TypeSize(points);
        const TypeSize& type = section.type;

        // Widths: all on one line where the paper allows, the space left shared out by what each
        // column has; else readable widths, and what is left to the columns that wrap, by how
        // much more they want; else readable widths made narrower alike.
        std::vector<qreal> natural;
        std::vector<qreal> readable;
        qreal naturalSum = 0;
        qreal readableSum = 0;
        for (const ColumnNeed& need : section.needs) {
            natural.push_back((need.naturalEm + kSlackEm) * type.em + 2 * type.padX);
            readable.push_back((need.ReadableEm() + kSlackEm) * type.em + 2 * type.padX);
            naturalSum += natural.back();
            readableSum += readable.back();
        }
        if (readableSum > width + kEpsilonDots && !lastTry)
            continue;
        section.widths.assign(natural.size(), 0);
        for (size_t column = 0; column < natural.size(); ++column) {
            if (naturalSum <= width)
                section.widths[column] = natural[column] + (width - naturalSum) * natural[column] / naturalSum;
            else if (readableSum <= width)
                section.widths[column] = readable[column]
                    + (width - readableSum) * (natural[column] - readable[column]) / (naturalSum - readableSum);
            else
                section.widths[column] = readable[column] * width / readableSum;
        }

        int headerLines = 1;
        for (int column = 0; column < section.ColumnCount(); ++column) {
            CellShape caption;
            ShapeCell(caption, section.table.columns[static_cast<size_t>(column)].caption, *m_boldGlyphs, type.bold,
                      section.widths[static_cast<size_t>(column)] - 2 * type.padX,
                      section.table.columns[static_cast<size_t>(column)].alignment, type);
            headerLines = std::max(headerLines, caption.lineCount);
        }
        section.headerHeight = headerLines * type.pitch + 2 * type.padY;
        section.fillExtra = 0;
        if (!Walk(section, nullptr, error))
            return false;
        if (section.table.groupOnOnePage && section.mostPagesOfAGroup > 1 && !lastTry)
            continue;
        if (section.table.fillsPage && section.pages == 1 && section.filledRows > 0) {
            const PageGeometry page(body);
            const qreal room = page.tableBottom - page.tableTop - section.headerHeight - section.rowsHeight;
            section.fillExtra = std::max<qreal>(0, room / section.filledRows);
        }
        return true;
    }
}

bool TablePrintJob::Walk(Section& section, Painting* painting, QString& error)
{
    const PageGeometry page(section.body);
    const TypeSize& type = section.type;
    PrepareGlyphs();
    const qreal rowsTop = page.tableTop + section.headerHeight;
    const qreal rowsRoom = page.tableBottom - rowsTop;
    const int columnCount = section.ColumnCount();
    std::vector<qreal> lefts;
    qreal tableWidth = 0;
    for (const qreal width : section.widths) {
        lefts.push_back(tableWidth);
        tableWidth += width;
    }
    const QPen rule(QColor(0x40, 0x40, 0x40), kRuleMm * kDotsPerMm);

    section.pages = 0;
    section.mostPagesOfAGroup = 0;
    section.rowsHeight = 0;
    section.filledRows = 0;
    int pagesOfGroup = 0;
    QString group;
    qreal y = 0;

    auto drawRules = [&](qreal top, qreal height) {
        QPainter& painter = painting->painter;
        painter.setPen(rule);
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(QPointF(0, top + height), QPointF(tableWidth, top + height));
        for (int column = 0; column <= columnCount; ++column) {
            const qreal x = column < columnCount ? lefts[static_cast<size_t>(column)] : tableWidth;
            painter.drawLine(QPointF(x, top), QPointF(x, top + height));
        }
    };
    auto drawFurniture = [&]() {
        QPainter& painter = painting->painter;
        painter.setPen(Qt::black);
        const QFont title = PrintFont(kTitlePoints * kDotsPerPoint, true);
        const QFontMetricsF titleMetrics(title);
        painter.setFont(title);
        const QString titleText = titleMetrics.elidedText(section.table.title, Qt::ElideRight, page.width);
        painter.drawText(QPointF((page.width - titleMetrics.horizontalAdvance(titleText)) / 2,
                                 kTitlePoints * kDotsPerPoint * kBaselineEm),
                         titleText);

        const QFont small = PrintFont(kSmallPoints * kDotsPerPoint, false);
        const QFontMetricsF smallMetrics(small);
        painter.setFont(small);
        const qreal smallBaseline = kSmallPoints * kDotsPerPoint * kBaselineEm;
        const QString date = QStringLiteral("打印日期：") + DateText::ListDateText(painting->printDate);
        const qreal dateWidth = smallMetrics.horizontalAdvance(date);
        painter.drawText(QPointF(page.width - dateWidth, page.detailsTop + smallBaseline), date);
        QStringList details = section.table.details;
        if (section.table.grouped)
            details << section.table.groupCaption + QStringLiteral("：") + group;
        const QString detailText = smallMetrics.elidedText(details.join(QStringLiteral("　　")), Qt::ElideRight,
                                                           page.width - dateWidth - 2 * type.em);
        painter.drawText(QPointF(0, page.detailsTop + smallBaseline), detailText);
        const QString number = PageNumberText(painting->page, painting->pages);
        painter.drawText(
            QPointF((page.width - smallMetrics.horizontalAdvance(number)) / 2, page.footerTop + smallBaseline), number);

        if (section.table.figure) {
            painter.save();
            section.table.figure(painter, QRectF(0, page.tableTop, page.width, page.tableBottom - page.tableTop));
            painter.restore();
            return;
        }
        // The header row, shaded, ruled on every side.
        painter.fillRect(QRectF(0, page.tableTop, tableWidth, section.headerHeight), QColor(0xE4, 0xE4, 0xE4));
        painter.setPen(rule);
        painter.drawLine(QPointF(0, page.tableTop), QPointF(tableWidth, page.tableTop));
        drawRules(page.tableTop, section.headerHeight);
        painter.setPen(Qt::black);
        painter.setFont(type.bold);
        for (int column = 0; column < columnCount; ++column) {
            const PrintColumn& caption = section.table.columns[static_cast<size_t>(column)];
            const qreal inner = section.widths[static_cast<size_t>(column)] - 2 * type.padX;
            CellShape cell;
            ShapeCell(cell, caption.caption, *m_boldGlyphs, type.bold, inner, caption.alignment, type);
            const qreal top = page.tableTop + (section.headerHeight - cell.lineCount * type.pitch) / 2;
            DrawCell(painter, cell, *m_boldGlyphs, lefts[static_cast<size_t>(column)] + type.padX, top, inner, 0,
                     cell.lineCount, caption.alignment, type);
        }
    };
    auto beginPage = [&]() {
        ++section.pages;
        ++pagesOfGroup;
        section.mostPagesOfAGroup = std::max(section.mostPagesOfAGroup, pagesOfGroup);
        y = rowsTop;
        if (!painting)
            return;
        ++painting->page;
        if (!painting->ranges.isEmpty() && painting->page > painting->ranges.lastPage()) {
            painting->pastLastWanted = true;
            painting->visible = false;
            return;
        }
        painting->visible = painting->ranges.isEmpty() || painting->ranges.contains(painting->page);
        if (!painting->visible)
            return;
        if (painting->progress && !painting->progress(painting->page - 1, painting->pages)) {
            painting->cancelled = true;
            return;
        }
        if (painting->pageOpen)
            painting->device.newPage();
        painting->pageOpen = true;
        drawFurniture();
    };

    if (!section.rows->Restart(error))
        return false;
    std::vector<CellShape> cells(static_cast<size_t>(columnCount));
    QStringList sourceCells;
    bool started = false;
    while (section.rows->Next(sourceCells)) {
        QString rowGroup;
        const QStringList columnCells = section.ColumnCells(sourceCells, &rowGroup);
        if (!started || (section.table.grouped && rowGroup != group)) {
            group = rowGroup;
            pagesOfGroup = 0;
            beginPage();
            started = true;
        }
        if (painting && painting->Stopped())
            break;

        int lines = 1;
        for (int column = 0; column < columnCount; ++column) {
            const PrintColumn& format = section.table.columns[static_cast<size_t>(column)];
            ShapeCell(cells[static_cast<size_t>(column)], columnCells[column], *m_glyphs, type.font,
                      section.widths[static_cast<size_t>(column)] - 2 * type.padX, format.alignment, type);
            lines = std::max(lines, cells[static_cast<size_t>(column)].lineCount);
        }
        const bool blank = IsBlank(columnCells);
        const qreal natural = lines * type.pitch + 2 * type.padY;
        const qreal height = natural + (blank ? 0 : section.fillExtra);
        section.rowsHeight += natural;
        if (!blank)
            ++section.filledRows;

        auto drawSlice = [&](qreal sliceHeight, int first, int last, bool whole) {
            if (!painting || !painting->visible || painting->Stopped())
                return;
            QPainter& painter = painting->painter;
            drawRules(y, sliceHeight);
            painter.setPen(Qt::black);
            painter.setFont(type.font);
            for (int column = 0; column < columnCount; ++column) {
                const CellShape& cell = cells[static_cast<size_t>(column)];
                // Cells of fewer lines sit in the middle of their row; slices start at the top.
                const qreal top = whole ? y + (sliceHeight - cell.lineCount * type.pitch) / 2 : y + type.padY;
                DrawCell(painter, cell, *m_glyphs, lefts[static_cast<size_t>(column)] + type.padX, top,
                         section.widths[static_cast<size_t>(column)] - 2 * type.padX, first, last,
                         section.table.columns[static_cast<size_t>(column)].alignment, type);
            }
        };
        if (height <= rowsRoom + kEpsilonDots) {
            if (y + height > page.tableBottom + kEpsilonDots && y > rowsTop + kEpsilonDots)
                beginPage();
            drawSlice(height, 0, lines, true);
            y += height;
            continue;
        }
        // A row taller than a whole page fills the rest of this one and goes on over the next
        // pages, in slices of whole lines.
        for (int first = 0; first < lines;) {
            int fitting = static_cast<int>(std::floor((page.tableBottom - y - 2 * type.padY) / type.pitch));
            // A page too small for a line still takes one, rather than none ever.
            if (fitting < 1 && y <= rowsTop + kEpsilonDots)
                fitting = 1;
            if (fitting < 1) {
                beginPage();
                if (painting && painting->Stopped())
                    break;
                continue;
            }
            const int last = std::min(lines, first + fitting);
            const qreal sliceHeight = (last - first) * type.pitch + 2 * type.padY;
            drawSlice(sliceHeight, first, last, false);
            y += sliceHeight;
            first = last;
            if (first < lines)
                beginPage();
        }
    }
    // A table without rows still has its page, with the header row.
    if (!started && !(painting && painting->Stopped()))
        beginPage();
    section.rows->Finish();
    if (const QString why = section.rows->StoppedBecause(); !why.isEmpty()) {
        error = why;
        return false;
    }
    return true;
}

TablePrintJob::Outcome TablePrintJob::Paint(QPagedPaintDevice& device, QString& error, const Progress& progress)
{
    const qreal scaleX = device.logicalDpiX() / kDotsPerInch;
    const qreal scaleY = device.logicalDpiY() / kDotsPerInch;
    if (scaleX <= 0 || scaleY <= 0 || device.width() <= 0 || device.height() <= 0) {
        error = QStringLiteral("纸张大小不可用。");
        return Outcome::Failed;
    }
    const QSizeF body(device.width() / scaleX, device.height() / scaleY);
    for (const auto& section : m_sections) {
        if (!Measure(*section, error))
            return Outcome::Failed;
        const bool samePage = std::abs(section->body.width() - body.width()) <= kSameSizeDots
            && std::abs(section->body.height() - body.height()) <= kSameSizeDots;
        if (!samePage && !PlanSection(*section, body, error))
            return Outcome::Failed;
    }

    QPainter painter;
    if (!painter.begin(&device)) {
        error = QStringLiteral("打印设备无法开始打印。");
        return Outcome::Failed;
    }
    painter.scale(scaleX, scaleY);
    Painting painting {painter, device, device.pageRanges(), m_printDate, progress};
    painting.pages = PageCount();
    // A walk that stops early counts fewer pages than the plan has.
    std::vector<int> plannedPages;
    for (const auto& section : m_sections)
        plannedPages.push_back(section->pages);
    const auto keepThePlan = [&] {
        for (size_t index = 0; index < m_sections.size(); ++index)
            m_sections[index]->pages = plannedPages[index];
    };
    for (const auto& section : m_sections) {
        if (!Walk(*section, &painting, error)) {
            keepThePlan();
            painter.end();
            return Outcome::Failed;
        }
        if (painting.Stopped())
            break;
    }
    keepThePlan();
    if (!painter.end() && !painting.cancelled) {
        error = QStringLiteral("打印设备没有完成打印。");
        return Outcome::Failed;
    }
    return painting.cancelled ? Outcome::Cancelled : Outcome::Done;
}

TablePrintJob::Outcome TablePrintJob::WritePdf(const QString& path, QString& error, const Progress& progress)
{
    return WritePdf(path, PageLayout(), QPageRanges(), error, progress);
}

TablePrintJob::Outcome TablePrintJob::WritePdf(const QString& path, const QPageLayout& layout,
                                               const QPageRanges& ranges, QString& error, const Progress& progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return Outcome::Failed;
    }
    Outcome outcome = Outcome::Done;
    PdfCharacterMapFilter filter(file, PdfCharacterMapFilter::PrintFontCorrections());
    filter.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&filter);
        writer.setResolution(static_cast<int>(kDotsPerInch));
        writer.setPageLayout(layout);
        writer.setPageRanges(ranges);
        writer.setTitle(Title());
        writer.setCreator(QStringLiteral("Lumora"));
        outcome = Paint(writer, error, progress);
    }
    if (outcome == Outcome::Done && !filter.Flush()) {
        error = filter.errorString();
        outcome = Outcome::Failed;
    }
    if (outcome != Outcome::Done) {
        file.cancelWriting();
        return outcome;
    }
    if (!file.commit()) {
        error = file.errorString();
        return Outcome::Failed;
    }
    return Outcome::Done;
}
