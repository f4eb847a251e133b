#pragma once

#include "panel/PanelRefresh.h"

#include <QGroupBox>

class QLabel;
class QLineEdit;
class QRadioButton;

// " Управление аппаратной частью прибора ": the password and the choice between
// automatic and manual mode ("Вручную" needs the access code in the field).
class ManualAccessGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit ManualAccessGroup(QWidget *page);

    QString password() const;
    bool manualModeSelected() const; // "Вручную"

    void showPanel(const ManualAccessView &view);
    // "неверный код" in red beside the field, until its text changes.
    void showWrongCode();

signals:
    // The operator finished typing in "Пароль:" (Enter, or the field left).
    void passwordEntered();

private:
    QLineEdit *m_password = nullptr;
    QLabel *m_wrongCode = nullptr;
    QRadioButton *m_automatic = nullptr;
    QRadioButton *m_manual = nullptr;
};
