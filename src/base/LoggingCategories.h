#pragma once

#include <QLoggingCategory>

// The station's trace, quiet unless asked for:
//   QT_LOGGING_RULES="station.*=true" station          everything
//   QT_LOGGING_RULES="station.link.info=true" station  the link's events and warnings
Q_DECLARE_LOGGING_CATEGORY(lcLink) // station.link: connection, link alive and lost, frames
Q_DECLARE_LOGGING_CATEGORY(lcResults) // station.results: tests, measurements, the results file
Q_DECLARE_LOGGING_CATEGORY(lcSettings) // station.settings: Settings.bin and Station.ini
Q_DECLARE_LOGGING_CATEGORY(lcWindow) // station.window: the operator's actions
Q_DECLARE_LOGGING_CATEGORY(lcStore) // station.store: the archive and the lab's database: outages, refusals
