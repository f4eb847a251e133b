#include "chart/plot/PlotFrame.h"
#include "chart/plot/SvgPicture.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

namespace {

const QRectF Plot(40, 10, 300, 200);

// Hours 0 to 40 across, 0 to 10 V upwards; one curve.
plot::Frame frameWith(const QList<QPointF> &points, double longestStep = std::numeric_limits<double>::infinity())
{
    plot::Frame frame;
    frame.time = {{0, 40}, 10, 1, QStringLiteral("Время, ч"), 0};
    frame.voltage = {{0, 10}, 2, 1, QStringLiteral("Напряжение, В"), 0};
    frame.background = Qt::black;
    frame.grid = Qt::black; // no grid to tell from the back wall
    plot::Curve curve;
    curve.points = points;
    curve.colour = Qt::green;
    curve.longestStep = longestStep;
    frame.curves.push_back(curve);
    return frame;
}

QImage drawn(const plot::Frame &frame)
{
    QImage image(400, 260, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    plot::drawPlot(painter, Plot, frame, plot::Style());
    return image;
}

bool columnHolds(const QImage &image, int x, const QColor &colour)
{
    for (int y = int(Plot.top()); y < int(Plot.bottom()); ++y) {
        if (image.pixelColor(x, y) == colour)
            return true;
    }
    return false;
}

} // namespace

// The one drawing of the chart that the window, the picture and the report share.
class PlotDrawingTest : public QObject {
    Q_OBJECT

private slots:
    // A step longer than the longest a line may take is a break, not a straight segment.
    void aHoleIsABreakInTheLine()
    {
        QList<QPointF> points;
        for (int h = 0; h <= 10; ++h)
            points.append({double(h), 5.0});
        for (int h = 25; h <= 35; ++h)
            points.append({double(h), 5.0});
        const int middleOfTheHole = int(Plot.left() + 17.5 / 40 * Plot.width());
        const int inTheCurve = int(Plot.left() + 5.0 / 40 * Plot.width());
        const QImage broken = drawn(frameWith(points, 3.0));
        QVERIFY(columnHolds(broken, inTheCurve, Qt::green));
        QVERIFY(!columnHolds(broken, middleOfTheHole, Qt::green));
        QVERIFY(columnHolds(drawn(frameWith(points)), middleOfTheHole, Qt::green));
    }

    // The readout box hides no curve where a corner is free: a discharge starting top
    // left sends it elsewhere; the legend takes another corner.
    void boxesStandWhereNoCurveIs()
    {
        QList<QPointF> discharge;
        for (int i = 0; i <= 400; ++i)
            discharge.append({i * 0.1, 9.9 - 9.8 * (1 - std::exp(-i / 60.0))});
        plot::Frame frame = frameWith(discharge);
        frame.readout = {QStringLiteral("A: 12,5 ч (0,520833 сут)  12,345 В"), QStringLiteral("B: 13 ч")};
        frame.curves.front().legend = QStringLiteral("Этот тест");
        frame.legend = true;
        const plot::Boxes boxes = plot::placeBoxes(Plot, frame, plot::Style());
        QVERIFY(boxes.readout && boxes.legend);
        QVERIFY(!boxes.readout->intersects(*boxes.legend));
        for (const QRectF &box : {*boxes.readout, *boxes.legend}) {
            QVERIFY(Plot.contains(box));
            for (const QPointF &p : discharge) {
                const QPointF at(Plot.left() + p.x() / 40 * Plot.width(), Plot.bottom() - p.y() / 10 * Plot.height());
                QVERIFY2(!box.contains(at), qPrintable(QString("%1, %2").arg(at.x()).arg(at.y())));
            }
        }
        // Drawn there: the box's fill and its text.
        const QImage image = drawn(frame);
        QCOMPARE(image.pixelColor(boxes.readout->center().toPoint() + QPoint(0, 1)).lightness() > 200, true);
    }

    // The SVG device takes what the drawing uses: lines with dashes, rectangles, ellipses,
    // text (escaped), transforms and clipping, in a well-formed document.
    void svgPictureOfWhatIsDrawn()
    {
        SvgPicture picture(QSize(200, 100), QStringLiteral("Объект <1> & 2"));
        QPainter painter(&picture);
        painter.fillRect(QRect(0, 0, 200, 100), Qt::white);
        painter.setClipRect(QRect(10, 10, 100, 50));
        painter.setPen(QPen(QColor(255, 0, 0), 1, Qt::DashLine));
        painter.drawLine(QPointF(0, 0), QPointF(200, 100));
        painter.setClipping(false);
        painter.setBrush(QColor(0, 0, 255));
        painter.drawEllipse(QPointF(50, 50), 4, 4);
        painter.translate(20, 80);
        painter.rotate(-90);
        painter.drawText(QPointF(0, 0), QStringLiteral("U < 5 & > 3"));
        painter.end();

        QXmlStreamReader xml(picture.svg());
        QStringList texts;
        QStringList elements;
        bool dashed = false;
        bool clipped = false;
        bool turned = false;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            elements.append(xml.name().toString());
            const QXmlStreamAttributes a = xml.attributes();
            dashed = dashed || (a.value("stroke") == QLatin1String("#ff0000") && a.hasAttribute("stroke-dasharray"));
            clipped = clipped || a.value("clip-path").startsWith(QLatin1String("url(#"));
            if (xml.name() == QLatin1String("text")) {
                turned = a.value("transform").startsWith(QLatin1String("matrix("));
                texts.append(xml.readElementText());
            } else if (xml.name() == QLatin1String("title")) {
                texts.append(xml.readElementText());
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(elements.contains(QStringLiteral("clipPath")));
        QVERIFY(dashed && clipped && turned);
        QVERIFY(texts.contains(QStringLiteral("U < 5 & > 3")));
        QVERIFY(texts.contains(QStringLiteral("Объект <1> & 2")));
    }
};

QTEST_MAIN(PlotDrawingTest)
#include "tst_plot_drawing.moc"
