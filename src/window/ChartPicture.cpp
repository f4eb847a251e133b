#include "ChartPicture.h"

#include "base/AtomicFile.h"
#include "base/OperatorPrompts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QWidget>

namespace chartpicture {

QString pictureFileName(const QString &chosen, int filterIndex)
{
    if (!QFileInfo(chosen).suffix().isEmpty())
        return chosen;
    return chosen + (filterIndex == 1 ? QStringLiteral(".png") : QStringLiteral(".bmp"));
}

QByteArray pictureFormat(const QString &fileName)
{
    return QFileInfo(fileName).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0 ? "png" : "bmp";
}

QImage drawChart(QWidget &chart)
{
    if (chart.size().isEmpty())
        return {};
    QImage picture(chart.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    chart.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

bool writePicture(const QImage &picture, const QString &fileName, FileWriteError *error)
{
    if (picture.isNull())
        return false;
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    return picture.save(&encoded, pictureFormat(fileName).constData()) &&
        writeFileAtomically(fileName, encoded.data(), error);
}

void saveChartPicture(QWidget &chart, OperatorPrompts &prompts)
{
    const OperatorPrompts::SaveChoice choice = prompts.chooseSaveFile({DialogTitle, DialogFilter, QString(), false});
    if (choice.path.isEmpty())
        return;
    FileWriteError error;
    if (!writePicture(drawChart(chart), pictureFileName(choice.path, choice.filterIndex), &error)) {
        const QString message = QCoreApplication::translate("OperatorPrompts", FailedMessage.toUtf8().constData());
        prompts.showMessage(error.isEmpty() ? message : message + u'\n' + error.translatedText());
    }
}

} // namespace chartpicture
