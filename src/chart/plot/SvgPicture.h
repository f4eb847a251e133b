#pragma once

#include <QByteArray>
#include <QPaintDevice>
#include <QSize>
#include <QString>

#include <memory>

class SvgPaintEngine;

// A picture in SVG from what a QPainter draws on it: paths, lines, polygons, rectangles,
// ellipses, text and images, with pens, solid brushes, transforms and clipping. Built on
// Qt Gui alone, so the chart's picture needs no SVG library on any platform.
class SvgPicture : public QPaintDevice {
public:
    explicit SvgPicture(const QSize &size, const QString &title = QString());
    ~SvgPicture() override;

    QPaintEngine *paintEngine() const override;
    // The document, complete once the painter has ended.
    QByteArray svg() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize m_size;
    std::unique_ptr<SvgPaintEngine> m_engine;
};
