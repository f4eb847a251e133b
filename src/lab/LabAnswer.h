#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// One HTTP answer as the server writes it.
struct LabAnswer {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static LabAnswer json(const QByteArray &body, int status = 200);
    // A short plain text: what went wrong, for a person reading it.
    static LabAnswer text(int status, const QString &message);
};

// "OK", "Not Found", … for the codes this server gives.
QByteArray reasonPhrase(int status);
