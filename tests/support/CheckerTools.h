#pragma once

#include <QString>

// Some files are checked by Debian's programs, as a lab would read them: poppler's
// pdftotext and friends, python3's csv module, LibreOffice. A Windows test (under
// Wine) cannot start a Linux program, so there those checks are skipped; the same
// sources are checked by the Linux suite. CheckerTools_posix.cpp, _windows.cpp.
QString checkerToolsUnavailableReason();

#define SKIP_WITHOUT_CHECKER_TOOLS()                                                                                   \
    do {                                                                                                               \
        if (const QString reason = checkerToolsUnavailableReason(); !reason.isEmpty())                                 \
            QSKIP(qPrintable(reason));                                                                                 \
    } while (false)
