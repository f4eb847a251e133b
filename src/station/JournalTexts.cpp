#include "JournalTexts.h"

#include "analysis/AnalysisTexts.h"
#include "analysis/SelfDischargeFigures.h"
#include "base/FixedPoint.h"
#include "store/StoreStatus.h"

#include <QDir>

namespace journaltext {

QString stationStarted(const QString &directory, const QString &instrumentAddress, bool autoConnect)
{
    return QStringLiteral("станция запущена в %1; прибор %2, подключение %3")
        .arg(QDir::toNativeSeparators(directory),
            instrumentAddress.isEmpty() ? QStringLiteral("не задан") : instrumentAddress,
            autoConnect ? QStringLiteral("автоматическое") : QStringLiteral("выключено"));
}

QString stationStopped()
{
    return QStringLiteral("станция остановлена");
}

QString stopping(int signalNumber)
{
    return QStringLiteral("сигнал %1: станция останавливается").arg(signalNumber);
}

QString resultsFileLoaded(const QString &path, qsizetype lines)
{
    return QStringLiteral("файл результатов: %1, строк: %2").arg(path).arg(lines);
}

QString settingsSaved(const QString &fileName)
{
    return QStringLiteral("настройки сохранены в %1").arg(fileName);
}

QString stationIniNotSaved()
{
    return QStringLiteral("Station.ini не удалось сохранить");
}

QString connectionOpened(const QString &address)
{
    return QStringLiteral("соединение открыто: %1").arg(address);
}

QString connectionClosed()
{
    return QStringLiteral("соединение закрыто");
}

QString linkHeard()
{
    return QStringLiteral("связь с прибором есть");
}

QString linkLost()
{
    return QStringLiteral("связь с прибором потеряна");
}

QString linkBack(double daysAway)
{
    return QStringLiteral("связь с прибором восстановлена после перерыва %1").arg(durationText(daysAway));
}

QString testStarted(const QString &objectName, const QString &taskText, const QString &resultsFile)
{
    return QStringLiteral("START: Объект «%1»; %2; файл результатов: %3")
        .arg(objectName, taskText, resultsFile.isEmpty() ? QStringLiteral("не выбран") : resultsFile);
}

QString testStopped()
{
    return QStringLiteral("STOP: тест прерван пользователем, файл результатов закрыт");
}

QString testRunningInInstrument(bool running)
{
    return running ? QStringLiteral("тест идёт в приборе") : QStringLiteral("тест окончен в приборе");
}

QString testOver()
{
    return QStringLiteral("тест завершён: файл результатов закрыт");
}

QString measurementLogged(quint16 recordNumber, long double days, double volts)
{
    return QStringLiteral("измерение записано: запись %1, %2 сут, %3 В")
        .arg(recordNumber)
        .arg(formatFixed(double(days), 8, 15), formatFixed(volts, 3, 10));
}

QString resultsNotSaved(const QString &path, const QString &reason)
{
    return QStringLiteral("файл результатов %1 не сохраняется (%2); измерения остаются в приборе")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString resultsSavedAgain(const QString &path, bool saved)
{
    return (saved ? QStringLiteral("файл результатов %1 снова сохраняется")
                  : QStringLiteral("файл результатов %1 закрыт, так и не сохранившись"))
        .arg(QDir::toNativeSeparators(path));
}

QString resultsFileMoved(const QString &from, const QString &to)
{
    return QStringLiteral("файл результатов сменён, пока он не сохранялся: %1 -> %2")
        .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to));
}

QString firstStart(const QString &settingsFile)
{
    return QStringLiteral("первый запуск: %1 не было, взяты значения по умолчанию").arg(settingsFile);
}

QString notificationsUnavailable()
{
    return QStringLiteral("уведомлений на рабочем столе нет (ни значка в трее, ни службы уведомлений): тревоги "
                          "показывает только окно");
}

QString verdict(const AnalysisFigures &figures)
{
    return journalVerdictText(figures);
}

QString verdictFinal(const AnalysisFigures &figures)
{
    return journalFinalText(figures);
}

QString verdictRevision(const AnalysisFigures &figures)
{
    return journalRevisionText(figures);
}

namespace {

QString requestText(Request request, const QString &coefficient)
{
    switch (request) {
    case Request::MeasuringSwitchOn: return QStringLiteral("ключ измерения: включить");
    case Request::MeasuringSwitchOff: return QStringLiteral("ключ измерения: отключить");
    case Request::Div5On: return QStringLiteral("делитель 1:5: включить");
    case Request::Div5Off: return QStringLiteral("делитель 1:5: отключить");
    case Request::Div25On: return QStringLiteral("делитель 1:25: включить");
    case Request::Div25Off: return QStringLiteral("делитель 1:25: отключить");
    case Request::Div125On: return QStringLiteral("делитель 1:125: включить");
    case Request::Div125Off: return QStringLiteral("делитель 1:125: отключить");
    case Request::CoefficientNoDivider: return QStringLiteral("коэффициент без делителя: задать %1").arg(coefficient);
    case Request::CoefficientDiv5: return QStringLiteral("коэффициент делителя 1:5: задать %1").arg(coefficient);
    case Request::CoefficientDiv25: return QStringLiteral("коэффициент делителя 1:25: задать %1").arg(coefficient);
    case Request::CoefficientDiv125: return QStringLiteral("коэффициент делителя 1:125: задать %1").arg(coefficient);
    case Request::TestStart: return QStringLiteral("начать тест");
    case Request::TestStop: return QStringLiteral("прекратить тест");
    }
    return {};
}

} // namespace

QString manualRequest(Request request, const QString &coefficientText)
{
    return QStringLiteral("ручной запрос: ") + requestText(request, coefficientText);
}

QString manualMode(bool entered)
{
    return entered ? QStringLiteral("ручной режим включён") : QStringLiteral("ручной режим выключен");
}

QString accessCodeRefused()
{
    return QStringLiteral("код доступа ручного режима отклонён");
}

QString fileWritten(const QString &path, bool written)
{
    return (written ? QStringLiteral("записан файл: %1") : QStringLiteral("не удалось записать файл: %1"))
        .arg(QDir::toNativeSeparators(path));
}

QString storeEvent(const QString &text)
{
    return QStringLiteral("хранилище: %1").arg(text);
}

QString storeState(const StoreStatus &status)
{
    const QString label = storeLabelText(status);
    return status.problem.isEmpty() ? QStringLiteral("хранилище: %1").arg(label)
                                    : QStringLiteral("хранилище: %1 (%2)").arg(label, status.problem);
}

} // namespace journaltext
