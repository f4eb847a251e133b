#include "ChartPicture.h"

#include "SelfDischargeChart.h"
#include "base/OperatorPrompts.h"
#include "chart/plot/SvgPicture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QSaveFile>

namespace chartpicture {

namespace {

constexpr int CaptionMargin = 4;
const char *const Formats[] = {"png", "svg", "bmp"};

int captionHeight(const SelfDischargeChart &chart, const QString &text)
{
    if (text.isEmpty())
        return 0;
    const QFontMetrics metrics(chart.font());
    const QRect needed = metrics.boundingRect(
        QRect(0, 0, chart.width() - 2 * CaptionMargin, 1000), Qt::TextWordWrap | Qt::AlignLeft, text);
    return needed.height() + 2 * CaptionMargin;
}

QSize pictureSize(const SelfDischargeChart &chart, const QString &text)
{
    return {chart.width(), chart.height() + captionHeight(chart, text)};
}

void paintPicture(QPainter &painter, const SelfDischargeChart &chart, const QString &text)
{
    const int band = captionHeight(chart, text);
    painter.fillRect(QRect(QPoint(), pictureSize(chart, text)), Qt::white);
    if (band > 0) {
        painter.setFont(chart.font());
        painter.setPen(Qt::black);
        painter.drawText(QRect(CaptionMargin, CaptionMargin, chart.width() - 2 * CaptionMargin, band),
            Qt::TextWordWrap | Qt::AlignLeft, text);
    }
    chart.paintChart(painter, QPointF(0, band));
}

} // namespace

QString captionText(const Caption &caption)
{
    QStringList parts;
    if (!caption.objectName.isEmpty())
        parts << QCoreApplication::translate("ChartPicture", "Объект: %1").arg(caption.objectName);
    if (!caption.started.isEmpty())
        parts << QCoreApplication::translate("ChartPicture", "Начало теста: %1").arg(caption.started);
    if (!caption.station.isEmpty())
        parts << QCoreApplication::translate("ChartPicture", "Станция: %1").arg(caption.station);
    return parts.join(QStringLiteral("    "));
}

QString pictureFileName(const QString &chosen, int filterIndex)
{
    if (!QFileInfo(chosen).suffix().isEmpty())
        return chosen;
    return chosen + u'.' + QString::fromLatin1(Formats[std::clamp(filterIndex, 0, 2)]);
}

QByteArray pictureFormat(const QString &fileName, int filterIndex)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const char *format : Formats) {
        if (suffix == QLatin1String(format))
            return format;
    }
    return Formats[std::clamp(filterIndex, 0, 2)];
}

QImage drawChart(const SelfDischargeChart &chart, const Caption &caption)
{
    if (chart.size().isEmpty())
        return {};
    const QString text = captionText(caption);
    QImage picture(pictureSize(chart, text), QImage::Format_RGB32);
    QPainter painter(&picture);
    paintPicture(painter, chart, text);
    return picture;
}

QByteArray drawChartSvg(const SelfDischargeChart &chart, const Caption &caption)
{
    if (chart.size().isEmpty())
        return {};
    const QString text = captionText(caption);
    SvgPicture picture(pictureSize(chart, text), text);
    QPainter painter(&picture);
    paintPicture(painter, chart, text);
    painter.end();
    return picture.svg();
}

bool writePicture(const SelfDischargeChart &chart, const Caption &caption, const QString &fileName, int filterIndex)
{
    const QByteArray format = pictureFormat(fileName, filterIndex);
    QByteArray svg;
    QImage image;
    if (format == "svg")
        svg = drawChartSvg(chart, caption);
    else
        image = drawChart(chart, caption);
    if (svg.isEmpty() && image.isNull())
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool written = format == "svg" ? file.write(svg) == svg.size() : image.save(&file, format.constData());
    if (!written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void saveChartPicture(const SelfDischargeChart &chart, const Caption &caption, OperatorPrompts &prompts)
{
    const OperatorPrompts::SaveChoice choice =
        prompts.chooseSaveFile({DialogTitle, DialogFilter, QString(), false, QString()});
    if (choice.path.isEmpty())
        return;
    if (!writePicture(chart, caption, pictureFileName(choice.path, choice.filterIndex), choice.filterIndex))
        prompts.showMessage(FailedMessage);
}

} // namespace chartpicture
