#pragma once

#include <QString>

// A FIFO in a file's place (Fifo_posix.cpp); Windows has no named pipe in the file
// system, so there it is never made and the test is skipped.
QString fifoUnavailableReason();
bool makeFifo(const QString &path);
