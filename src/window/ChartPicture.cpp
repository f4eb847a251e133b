#include "ChartPicture.h"

#include "SelfDischargeChart.h"
#include "base/AtomicFile.h"
#include "base/OperatorPrompts.h"
#include "chart/plot/SvgPicture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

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

bool writePicture(const SelfDischargeChart &chart, const Caption &caption, const QString &fileName, int filterIndex,
    FileWriteError *error)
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
    if (format != "svg") {
        QBuffer encoded(&svg);
        if (!encoded.open(QIODevice::WriteOnly) || !image.save(&encoded, format.constData()))
            return false;
    }
    return writeFileAtomically(fileName, svg, error);
}

void saveChartPicture(const SelfDischargeChart &chart, const Caption &caption, OperatorPrompts &prompts)
{
    const OperatorPrompts::SaveChoice choice =
        prompts.chooseSaveFile({DialogTitle, DialogFilter, QString(), false, QString()});
    if (choice.path.isEmpty())
        return;
    FileWriteError error;
    if (!writePicture(chart, caption, pictureFileName(choice.path, choice.filterIndex), choice.filterIndex, &error)) {
        const QString message = QCoreApplication::translate("OperatorPrompts", FailedMessage.toUtf8().constData());
        prompts.showMessage(error.isEmpty() ? message : message + u'\n' + error.translatedText());
    }
}

} // namespace chartpicture
