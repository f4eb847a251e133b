#pragma once

#include "link/ControlFrame.h"
#include "panel/PanelRefresh.h"

#include <QGroupBox>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

// " Коэффициенты пересчета напряжения ": the Object's voltage as the ADC reads it, and
// for each divider state the scale coefficient to send ("Задать", manual mode) beside
// the instrument's present one.
class CoefficientGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit CoefficientGroup(QWidget *page);

    // As typed, ADC units per volt: no divider, 1:5, 1:25, 1:125.
    std::array<QString, 4> coefficientTexts() const;
    void setCoefficientTexts(const std::array<QString, 4> &texts);

    void showPanel(const QString &adcCode, const QString &volts, const std::array<CoefficientView, 4> &views);
    // "Делитель 1:5: больше 1000; ..." while a red field has the keyboard; empty otherwise.
    QString focusedFieldProblem() const;

signals:
    void requestRaised(Request request);

private:
    // A coefficient field, its "Задать" button and the instrument's present value.
    struct Column {
        QString heading;
        QLineEdit *field = nullptr;
        QPushButton *set = nullptr;
        QLabel *present = nullptr;
        FieldAdvice advice;
        void show(const CoefficientView &view);
    };

    QLabel *m_adcCode = nullptr;
    QLabel *m_volts = nullptr;
    std::array<Column, 4> m_columns; // no divider, 1:5, 1:25, 1:125
};
