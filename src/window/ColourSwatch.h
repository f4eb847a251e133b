#pragma once

#include "base/Colour.h"

#include <QFrame>

// One of the 17 x 17 colour panels below the chart: shows a colour, and a click
// on it asks for another.
class ColourSwatch : public QFrame {
    Q_OBJECT

public:
    static constexpr int Side = 17;

    explicit ColourSwatch(QWidget *parent = nullptr);

    // Repaints only when the colour changed: the panel refresh sets it 5 times a second.
    void setColour(const Rgb &colour);
    QColor colour() const;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
