#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// One of the station's programs run to its end, as a user or the lab runs it.
struct ProgramRun {
    int exitCode = -1; // -1: it crashed, or did not end in time and was killed
    QString out;
    QString err;
};

struct ProgramSetup {
    QString workingDirectory; // empty: the test's own
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QByteArray input; // on standard input, then end of file
    int timeoutMs = 240000; // a busy machine is slow; a program that hangs still fails
};

ProgramRun runProgram(const QString &program, const QStringList &arguments, const ProgramSetup &setup = {});

// A program of the build beside the tests (STATION_BINARY_DIR), by its path in the
// build, the first of `candidates` that is there; empty when none is built.
QString builtProgram(const QStringList &candidates);
