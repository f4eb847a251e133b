#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class OperatorPrompts;
class SelfDischargeChart;

// "Сохранить как картинку...": the chart as the screen shows it (zoom, cursors, readout,
// comparison curves), without the controls on it, under a line naming the Object, the
// test's start and the station, as PNG, SVG or BMP.
namespace chartpicture {

inline const QString DialogTitle =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "Выбор файла для сохранения графиков"));
inline const QString DialogFilter = QString::fromUtf8(QT_TRANSLATE_NOOP(
    "OperatorPrompts", "Рисунок PNG (*.png)|*.png|Рисунок SVG (*.svg)|*.svg|Рисунок BMP (*.bmp)|*.bmp"));
inline const QString FailedMessage =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "  Изображение графиков не удалось сохранить!"));

// What the picture says of the test, as the window knows it.
struct Caption {
    QString objectName;
    QString started; // the test's start as the results file's header gives it
    QString station; // Station.ini's [station] name
};
// "Объект: АКБ-12    Начало теста: 05.03.2024 09:07:05    Станция: Лаб-3", the parts
// that are known.
QString captionText(const Caption &caption);

// The name as it will be written: a name typed without an extension gets the one of
// the filter entry the operator chose (0: ".png", 1: ".svg", 2: ".bmp").
QString pictureFileName(const QString &chosen, int filterIndex);
// "png", "svg" or "bmp" by the name's extension; another extension takes the entry's.
QByteArray pictureFormat(const QString &fileName, int filterIndex = 0);

// The picture drawn on white: the caption's band above the chart at the chart's size.
QImage drawChart(const SelfDischargeChart &chart, const Caption &caption = {});
// The same drawing as an SVG document.
QByteArray drawChartSvg(const SelfDischargeChart &chart, const Caption &caption = {});
// Replaces the file whole or leaves it as it was.
bool writePicture(
    const SelfDischargeChart &chart, const Caption &caption, const QString &fileName, int filterIndex = 0);

// The picture button: ask for a name, draw, write; one message when anything fails.
void saveChartPicture(const SelfDischargeChart &chart, const Caption &caption, OperatorPrompts &prompts);

} // namespace chartpicture
