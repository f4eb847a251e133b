#include "LoggingCategories.h"

Q_LOGGING_CATEGORY(lcLink, "station.link", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcResults, "station.results", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcSettings, "station.settings", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcWindow, "station.window", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcStore, "station.store", QtCriticalMsg)
