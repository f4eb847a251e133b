#pragma once

#include "link/ControlFrame.h"

#include <QString>

struct AnalysisFigures;
struct StoreStatus;

// Every line a station writes in its journal for an event of its own, in one place, so
// the window and the headless station write the same line for the same event. The
// lines are Russian in either window language. (The journal's own reports about its
// file, and the alarms' lines, are made by the journal and the alarms.)
namespace journaltext {

// Start and end of a run.
QString stationStarted(const QString &directory, const QString &instrumentAddress, bool autoConnect);
QString stationStopped();
QString stopping(int signalNumber);
// The results file Settings.bin names, read at start-up.
QString resultsFileLoaded(const QString &path, qsizetype lines);
// "Settings.bin" or "Station.ini".
QString settingsSaved(const QString &fileName);
QString stationIniNotSaved();
// No Settings.bin at start-up: the defaults, as information.
QString firstStart(const QString &settingsFile);
// Neither a tray nor a notification service: the banner alone shows the alarms.
QString notificationsUnavailable();

// The connection and the link.
QString connectionOpened(const QString &address);
QString connectionClosed();
QString linkHeard();
QString linkLost();
QString linkBack(double daysAway);

// The test.
QString testStarted(const QString &objectName, const QString &taskText, const QString &resultsFile);
QString testStopped();
QString testRunningInInstrument(bool running);
QString testOver();
// Days and volts as the log writes them (the operator's decimal separator).
QString measurementLogged(quint16 recordNumber, long double days, double volts);
// A results file that does not save, once an episode, and its end: saved again, or
// closed (STOP, the test's end) unsaved; another file chosen meanwhile.
QString resultsNotSaved(const QString &path, const QString &reason);
QString resultsSavedAgain(const QString &path, bool saved);
QString resultsFileMoved(const QString &from, const QString &to);
// The verdict when it changes, the line when it becomes final, a revision begun or
// ended; numbers with a decimal comma whatever the locale.
QString verdict(const AnalysisFigures &figures);
QString verdictFinal(const AnalysisFigures &figures);
QString verdictRevision(const AnalysisFigures &figures);

// The operator's manual mode: a coefficient's request with the text sent.
QString manualRequest(Request request, const QString &coefficientText);
QString manualMode(bool entered);
QString accessCodeRefused();
// An export or a report.
QString fileWritten(const QString &path, bool written);

// The store: its events, and its state when its kind changes.
QString storeEvent(const QString &text);
QString storeState(const StoreStatus &status);

} // namespace journaltext
