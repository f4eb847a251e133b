#pragma once

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// " TCP ": the instrument's address, the PC's, connecting by hand or automatically,
// and the store's state in the corner the check box leaves free.
class ConnectionGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit ConnectionGroup(QWidget *page);

    QString instrumentAddress() const;
    void setInstrumentAddress(const QString &address);
    bool autoConnect() const;
    void setAutoConnect(bool on);

    // `enabled`: connect, disconnect and the instrument's address.
    void showPanel(const QString &pcAddress, bool enabled);
    // In a few words; `why` as its tooltip, and in red while there is a problem.
    void showStoreState(const QString &text, const QString &why, bool problem);

signals:
    void connectRequested();
    void disconnectRequested();

private:
    QLineEdit *m_instrumentAddress = nullptr;
    QLabel *m_pcAddress = nullptr;
    QPushButton *m_connect = nullptr;
    QPushButton *m_disconnect = nullptr;
    QCheckBox *m_autoConnect = nullptr;
    QLabel *m_storeState = nullptr;
};
