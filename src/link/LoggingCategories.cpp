#include "LoggingCategories.h"

Q_LOGGING_CATEGORY(lcLink, "station.link", QtWarningMsg)
Q_LOGGING_CATEGORY(lcResults, "station.results", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "station.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWindow, "station.window", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStore, "station.store", QtWarningMsg)
