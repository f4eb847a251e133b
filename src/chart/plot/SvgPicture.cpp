#include "SvgPicture.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QScreen>
#include <QTextItem>
#include <QTransform>

#include <cmath>

namespace {

QString number(double value)
{
    // Hundredths of a pixel: exact enough, and the same text for the same drawing.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const double rounded = std::round(value * 100) / 100;
    return QString::number(rounded == 0 ? 0.0 : rounded, 'g', 12);
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString colour(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

double screenDpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

} // namespace

class SvgPaintEngine : public QPaintEngine {
public:
    SvgPaintEngine()
        : QPaintEngine(QPaintEngine::AllFeatures &
              ~(QPaintEngine::PatternBrush | QPaintEngine::PerspectiveTransform | QPaintEngine::ConicalGradientFill |
                  QPaintEngine::PorterDuff))
    {
    }

    QSize size;
    QString title;
    QByteArray document;

    bool begin(QPaintDevice *) override
    {
        m_body.clear();
        m_defs.clear();
        m_clipId.clear();
        m_clips = 0;
        document.clear();
        return true;
    }

    bool end() override
    {
        QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%1\" "
                                     "height=\"%2\" viewBox=\"0 0 %1 %2\">\n")
                          .arg(size.width())
                          .arg(size.height());
        if (!title.isEmpty())
            out += QStringLiteral("<title>%1</title>\n").arg(escaped(title));
        if (!m_defs.isEmpty())
            out += QStringLiteral("<defs>\n") + m_defs + QStringLiteral("</defs>\n");
        out += m_body + QStringLiteral("</svg>\n");
        document = out.toUtf8();
        return true;
    }

    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &state) override
    {
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyPen)
            m_pen = state.pen();
        if (dirty & DirtyBrush)
            m_brush = state.brush();
        if (dirty & DirtyTransform)
            m_transform = state.transform();
        if (dirty & DirtyFont)
            m_font = state.font();
        if (dirty & DirtyClipEnabled)
            m_clipEnabled = state.isClipEnabled();
        if (dirty & (DirtyClipPath | DirtyClipRegion)) {
            QPainterPath clip;
            if (dirty & DirtyClipPath)
                clip = state.clipPath();
            else
                clip.addRegion(state.clipRegion());
            if (state.clipOperation() == Qt::NoClip) {
                m_clipEnabled = false;
            } else {
                // Clip paths come in the coordinates of the transform they were set under.
                clip = state.transform().map(clip);
                if (state.clipOperation() == Qt::IntersectClip && !m_clipPath.isEmpty() && m_clipEnabled)
                    clip = m_clipPath.intersected(clip);
                m_clipPath = clip;
                m_clipEnabled = true;
            }
            m_clipId.clear();
        }
    }

    void drawPath(const QPainterPath &path) override
    {
        QString d;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            switch (e.type) {
            case QPainterPath::MoveToElement: d += QStringLiteral("M%1 %2 ").arg(number(e.x), number(e.y)); break;
            case QPainterPath::LineToElement: d += QStringLiteral("L%1 %2 ").arg(number(e.x), number(e.y)); break;
            case QPainterPath::CurveToElement: d += QStringLiteral("C%1 %2 ").arg(number(e.x), number(e.y)); break;
            case QPainterPath::CurveToDataElement: d += QStringLiteral("%1 %2 ").arg(number(e.x), number(e.y)); break;
            }
        }
        const QString rule = path.fillRule() == Qt::OddEvenFill ? QStringLiteral("evenodd") : QStringLiteral("nonzero");
        element(QStringLiteral("<path d=\"%1\" fill-rule=\"%2\"").arg(d.trimmed(), rule), true);
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        QString list;
        for (int i = 0; i < count; ++i)
            list += number(points[i].x()) + u',' + number(points[i].y()) + u' ';
        if (mode == PolylineMode) {
            element(QStringLiteral("<polyline points=\"%1\"").arg(list.trimmed()), false);
            return;
        }
        const QString rule = mode == OddEvenMode ? QStringLiteral("evenodd") : QStringLiteral("nonzero");
        element(QStringLiteral("<polygon points=\"%1\" fill-rule=\"%2\"").arg(list.trimmed(), rule), true);
    }

    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        const QFont font = item.font();
        const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * screenDpi() / 72.0;
        QString attributes = QStringLiteral(" font-family=\"%1\" font-size=\"%2\" fill=\"%3\"")
                                 .arg(escaped(font.family()), number(pixels), colour(m_pen.color()));
        if (m_pen.color().alphaF() < 1)
            attributes += QStringLiteral(" fill-opacity=\"%1\"").arg(number(m_pen.color().alphaF()));
        if (font.bold())
            attributes += QStringLiteral(" font-weight=\"bold\"");
        if (font.italic())
            attributes += QStringLiteral(" font-style=\"italic\"");
        add(QStringLiteral("<text x=\"%1\" y=\"%2\" xml:space=\"preserve\"%3%4>%5</text>\n")
                .arg(number(p.x()), number(p.y()), attributes, transformAttribute(), escaped(item.text())));
    }

    void drawPixmap(const QRectF &r, const QPixmap &pixmap, const QRectF &source) override
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        pixmap.copy(source.toAlignedRect()).save(&buffer, "PNG");
        add(QStringLiteral("<image x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" "
                           "preserveAspectRatio=\"none\" href=\"data:image/png;base64,%5\"%6/>\n")
                .arg(number(r.x()), number(r.y()), number(r.width()), number(r.height()),
                    QString::fromLatin1(png.toBase64()), transformAttribute()));
    }

private:
    void element(const QString &start, bool filled)
    {
        add(start + strokeAttributes() + fillAttributes(filled) + transformAttribute() + QStringLiteral("/>\n"));
    }

    // An element under the clip goes into a group of its own: the group's coordinates are
    // the picture's, where the clip was taken, whatever the element's transform.
    void add(const QString &element)
    {
        const QString clip = clipId();
        if (clip.isEmpty())
            m_body += element;
        else
            m_body += QStringLiteral("<g clip-path=\"url(#%1)\">").arg(clip) + element + QStringLiteral("</g>\n");
    }

    QString strokeAttributes() const
    {
        if (m_pen.style() == Qt::NoPen)
            return QStringLiteral(" stroke=\"none\"");
        const double width = m_pen.widthF() > 0 ? m_pen.widthF() : 1.0;
        QString a = QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\"").arg(colour(m_pen.color()), number(width));
        if (m_pen.color().alphaF() < 1)
            a += QStringLiteral(" stroke-opacity=\"%1\"").arg(number(m_pen.color().alphaF()));
        if (m_pen.isCosmetic() || m_pen.widthF() == 0)
            a += QStringLiteral(" vector-effect=\"non-scaling-stroke\"");
        switch (m_pen.capStyle()) {
        case Qt::FlatCap: a += QStringLiteral(" stroke-linecap=\"butt\""); break;
        case Qt::RoundCap: a += QStringLiteral(" stroke-linecap=\"round\""); break;
        default: a += QStringLiteral(" stroke-linecap=\"square\""); break;
        }
        switch (m_pen.joinStyle()) {
        case Qt::RoundJoin: a += QStringLiteral(" stroke-linejoin=\"round\""); break;
        case Qt::BevelJoin: a += QStringLiteral(" stroke-linejoin=\"bevel\""); break;
        default: a += QStringLiteral(" stroke-linejoin=\"miter\""); break;
        }
        if (m_pen.style() != Qt::SolidLine) {
            QStringList dashes;
            for (qreal dash : m_pen.dashPattern())
                dashes.append(number(dash * width));
            if (!dashes.isEmpty())
                a += QStringLiteral(" stroke-dasharray=\"%1\"").arg(dashes.join(u','));
        }
        return a;
    }

    QString fillAttributes(bool filled) const
    {
        if (!filled || m_brush.style() == Qt::NoBrush)
            return QStringLiteral(" fill=\"none\"");
        QString a = QStringLiteral(" fill=\"%1\"").arg(colour(m_brush.color()));
        if (m_brush.color().alphaF() < 1)
            a += QStringLiteral(" fill-opacity=\"%1\"").arg(number(m_brush.color().alphaF()));
        return a;
    }

    QString transformAttribute() const
    {
        if (m_transform.isIdentity())
            return {};
        const QTransform &t = m_transform;
        return QStringLiteral(" transform=\"matrix(%1 %2 %3 %4 %5 %6)\"")
            .arg(number(t.m11()), number(t.m12()), number(t.m21()), number(t.m22()), number(t.dx()), number(t.dy()));
    }

    QString clipId()
    {
        if (!m_clipEnabled || m_clipPath.isEmpty())
            return {};
        if (m_clipId.isEmpty()) {
            m_clipId = QStringLiteral("clip%1").arg(++m_clips);
            QString d;
            for (const QPolygonF &polygon : m_clipPath.toFillPolygons()) {
                for (qsizetype i = 0; i < polygon.size(); ++i)
                    d += (i == 0 ? QStringLiteral("M") : QStringLiteral("L")) + number(polygon[i].x()) + u' ' +
                        number(polygon[i].y()) + u' ';
                d += QStringLiteral("Z ");
            }
            m_defs +=
                QStringLiteral("<clipPath id=\"%1\" clipPathUnits=\"userSpaceOnUse\"><path d=\"%2\"/></clipPath>\n")
                    .arg(m_clipId, d.trimmed());
        }
        return m_clipId;
    }

    QString m_body;
    QString m_defs;
    QPen m_pen;
    QBrush m_brush;
    QFont m_font;
    QTransform m_transform;
    QPainterPath m_clipPath;
    bool m_clipEnabled = false;
    QString m_clipId;
    int m_clips = 0;
};

SvgPicture::SvgPicture(const QSize &size, const QString &title) : m_size(size), m_engine(new SvgPaintEngine)
{
    m_engine->size = size;
    m_engine->title = title;
}

SvgPicture::~SvgPicture() = default;

QPaintEngine *SvgPicture::paintEngine() const
{
    return m_engine.get();
}

QByteArray SvgPicture::svg() const
{
    return m_engine->document;
}

int SvgPicture::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return m_size.width();
    case PdmHeight: return m_size.height();
    case PdmWidthMM: return qRound(m_size.width() * 25.4 / screenDpi());
    case PdmHeightMM: return qRound(m_size.height() * 25.4 / screenDpi());
    case PdmNumColors: return 0x7fffffff;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return qRound(screenDpi());
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    default: return 0;
    }
}
