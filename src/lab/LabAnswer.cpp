#include "LabAnswer.h"

#include <QString>

LabAnswer LabAnswer::json(const QByteArray &body, int status)
{
    return {status, QByteArrayLiteral("application/json"), body, {}};
}

LabAnswer LabAnswer::text(int status, const QString &message)
{
    return {status, QByteArrayLiteral("text/plain; charset=utf-8"), message.toUtf8() + '\n', {}};
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 414: return "URI Too Long";
    case 421: return "Misdirected Request";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: break;
    }
    return "Status";
}
