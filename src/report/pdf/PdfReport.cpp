#include "PdfReport.h"

#include "ReportChart.h"

#include "report/ExportedTest.h"

#include "base/AtomicFile.h"
#include "base/Version.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

namespace pdfreport {

namespace {

constexpr int Resolution = 1200; // dots an inch: a printer's, not a screen's
constexpr double PageMargin = 15; // millimetres on each side
constexpr int LongestValue = 400; // characters of one value; a hand-edited header may hold more
const char *const NotDrawn = QT_TRANSLATE_NOOP("AtomicFile", "отчёт не удалось нарисовать");

QString elided(const QString &text)
{
    // A value of 500 characters becomes its first 400 and an ellipsis; one of exactly 400 stays
    // whole.
    return text.size() > LongestValue ? text.left(LongestValue) + u'…' : text;
}

// Keeps the cursor m_y in device dots while callers give gaps in millimetres. The painter is held
// by reference, so it must be active and outlive the writer.
class PageWriter {
public:
    PageWriter(QPainter &painter, const QRectF &page, double dotsPerMillimetre)
        : m_painter(painter), m_page(page), m_dpmm(dotsPerMillimetre), m_y(page.top())
    {
    }

    double mm(double millimetres) const { return millimetres * m_dpmm; }
    double y() const { return m_y; }
    void skip(double millimetres) { m_y += mm(millimetres); }

    void setFont(double points, bool bold)
    {
        // Starts from a fresh report font, so neither size nor weight carries over from the text
        // before.
        QFont font = reportFont();
        font.setPointSizeF(points);
        font.setBold(bold);
        m_painter.setFont(font);
    }

    void paragraph(const QString &text, double points, bool bold, const QColor &colour = Qt::black)
    {
        setFont(points, bold);
        m_painter.setPen(colour);
        const QRectF box(m_page.left(), m_y, m_page.width(), m_page.bottom() - m_y);
        QRectF used;
        // drawText reports the height the wrapped text took, and the cursor moves by that, so a
        // title of two lines pushes down what follows.
        m_painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, elided(text), &used);
        m_y += used.height();
    }

    void rows(const QList<ReportRow> &rows, double points, double labelWidth)
    {
        setFont(points, false);
        // Measured for the painter's device: points turn into dots at its resolution, and screen
        // metrics would come out far too small.
        const QFontMetricsF metrics(m_painter.font(), m_painter.device());
        m_painter.setPen(Qt::black);
        for (const ReportRow &row : rows) {
            // The label wraps 3 mm before the value column: with a width of 62 mm, labels end by
            // 59 and values start at 62.
            const QRectF labelBox(m_page.left(), m_y, mm(labelWidth) - mm(3), m_page.bottom() - m_y);
            const QRectF valueBox(
                m_page.left() + mm(labelWidth), m_y, m_page.width() - mm(labelWidth), m_page.bottom() - m_y);
            QRectF labelUsed;
            QRectF valueUsed;
            m_painter.setPen(QColor(70, 70, 70));
            m_painter.drawText(labelBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, row.label, &labelUsed);
            m_painter.setPen(Qt::black);
            // A hash or a long file name has no spaces to break at, so a value may break at any
            // character, while labels break between words.
            m_painter.drawText(
                valueBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, elided(row.value), &valueUsed);
            // The taller cell sets the row's height; the font's own height keeps a row open when
            // both texts are empty.
            m_y += std::max({labelUsed.height(), valueUsed.height(), metrics.height()}) + mm(0.8);
        }
    }

    void rule()
    {
        m_painter.setPen(QPen(QColor(150, 150, 150), mm(0.2)));
        m_painter.drawLine(QPointF(m_page.left(), m_y), QPointF(m_page.right(), m_y));
    }

private:
    QPainter &m_painter;
    QRectF m_page;
    double m_dpmm;
    double m_y;
};

} // namespace

QString reportFontFamily()
{
    // The static runs its initialiser once, so the font files are registered on the first call and
    // not again.
    static const QString family = [] {
        // Built in or installed (fonts-dejavu-core), the family name is the same; a
        // build without the files finds the installed face.
        for (const char *file : {":/report/fonts/DejaVuSans.ttf", ":/report/fonts/DejaVuSans-Bold.ttf"})
            if (QFile::exists(QString::fromLatin1(file)))
                QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        return QStringLiteral("DejaVu Sans");
    }();
    return family;
}

QFont reportFont()
{
    QFont font(reportFontFamily());
    // No ligatures: a hash or a file name copied from the report must stay its letters.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

bool drawReport(QPagedPaintDevice &device, const ReportContent &content, const std::optional<ReportChartData> &chart,
    const QLocale &locale)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // At 1200 dots an inch this is about 47.2 dots a millimetre.
    const double dpmm = device.logicalDpiX() / 25.4;
    // A PDF writer's width and height cover the area inside the margins, so the page starts at
    // zero: 180 by 267 mm for A4 with 15 mm margins.
    const QRectF page(0, 0, device.width(), device.height());
    PageWriter writer(painter, page, dpmm);

    writer.paragraph(content.title, 15, true);
    writer.skip(1.5);
    writer.rule();
    writer.skip(2.5);
    writer.rows(content.test, 10, 62);

    if (!content.analysis.isEmpty()) {
        writer.skip(2);
        writer.paragraph(QCoreApplication::translate("Report", "Анализ"), 11, true);
        writer.skip(1);
        writer.rows(content.analysis, 10, 62);
    }
    for (const QString &missing : content.missing) {
        writer.skip(1);
        writer.paragraph(missing, 10, false, QColor(160, 0, 0));
    }

    writer.skip(4);
    // The trace gets its 36 mm before the chart takes the rest. With the cursor at 130 mm of 267,
    // the chart gets 101 mm; it never gets more than 110, and at 40 or less it is left out.
    const double traceHeight = writer.mm(36);
    const double chartHeight = std::min(writer.mm(110), page.bottom() - writer.y() - traceHeight);
    if (chartHeight > writer.mm(40)) {
        // The chart changes only the size of the painter's font, so family and weight must be set
        // here.
        painter.setFont(reportFont());
        drawReportChart(painter, QRectF(page.left(), writer.y(), page.width(), chartHeight), chart, locale, dpmm);
        // skip takes millimetres, so the height in dots is divided back.
        writer.skip(chartHeight / dpmm + 3);
    }

    writer.rule();
    writer.skip(2);
    writer.rows(content.trace, 8, 40);
    return painter.end();
}

bool writePdfReport(
    const QString &path, const ExportedTest &record, const QLocale &locale, qint64 createdUtc, FileWriteError *error)
{
    // Drawn into memory first (a report is some 100 KB): the PDF writer does not look
    // at what its device answers, so a full disk would pass it unnoticed.
    QBuffer document;
    document.open(QIODevice::WriteOnly);
    bool drawn = false;
    {
        QPdfWriter pdf(&document);
        pdf.setResolution(Resolution);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
            QMarginsF(PageMargin, PageMargin, PageMargin, PageMargin), QPageLayout::Millimeter));
        pdf.setTitle(
            QCoreApplication::translate("Report", "Отчёт об испытании на саморазряд: ") + record.document.objectName);
        pdf.setCreator(QStringLiteral("Саморазряд ") + QString::fromLatin1(StationVersion));
        drawn = drawReport(pdf, reportContent(record, locale, createdUtc), reportChartData(record), locale);
    }
    if (!drawn) {
        if (error)
            *error = FileWriteError(path, NotDrawn);
        return false;
    }
    return writeFileAtomically(path, document.data(), error);
}

} // namespace pdfreport
