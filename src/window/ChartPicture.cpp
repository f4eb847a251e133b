#include "ChartPicture.h"

#include "base/OperatorPrompts.h"

#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>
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

bool writePicture(const QImage &picture, const QString &fileName)
{
    if (picture.isNull())
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!picture.save(&file, pictureFormat(fileName).constData())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void saveChartPicture(QWidget &chart, OperatorPrompts &prompts)
{
    const OperatorPrompts::SaveChoice choice = prompts.chooseSaveFile({DialogTitle, DialogFilter, QString(), false});
    if (choice.path.isEmpty())
        return;
    if (!writePicture(drawChart(chart), pictureFileName(choice.path, choice.filterIndex)))
        prompts.showMessage(FailedMessage);
}

} // namespace chartpicture
