#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class FileWriteError;
class OperatorPrompts;
class QWidget;

namespace chartpicture {

inline const QString DialogTitle =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "Выбор файла для сохранения графиков"));
inline const QString DialogFilter =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "Рисунок (*.bmp)|*.bmp|Рисунок (*.png)|*.png"));
inline const QString FailedMessage =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "  Изображение графиков не удалось сохранить!"));

// The name as it will be written: a name typed without an extension gets the one
// of the filter entry the operator chose (0: ".bmp", 1: ".png").
QString pictureFileName(const QString &chosen, int filterIndex);
// PNG for a name ending in ".png", a Windows bitmap for every other name.
QByteArray pictureFormat(const QString &fileName);

// The chart at its size, drawn on white exactly as it stands on the screen.
QImage drawChart(QWidget &chart);
// Replaces the file whole or leaves it as it was (and `error` says why).
bool writePicture(const QImage &picture, const QString &fileName, FileWriteError *error = nullptr);

// The picture button: ask for a name, draw, write; one message when anything fails.
void saveChartPicture(QWidget &chart, OperatorPrompts &prompts);

} // namespace chartpicture
