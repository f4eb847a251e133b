#include "support/ProgramRun.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

ProgramRun runProgram(const QString &program, const QStringList &arguments, const ProgramSetup &setup)
{
    QProcess process;
    process.setProcessEnvironment(setup.environment);
    if (!setup.workingDirectory.isEmpty())
        process.setWorkingDirectory(setup.workingDirectory);
    process.start(program, arguments);
    process.write(setup.input);
    process.closeWriteChannel();
    ProgramRun run;
    if (!process.waitForFinished(setup.timeoutMs)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString builtProgram(const QStringList &candidates)
{
    const QString buildDir = qEnvironmentVariable("STATION_BINARY_DIR");
    if (buildDir.isEmpty())
        return {};
    for (const QString &candidate : candidates) {
        const QFileInfo file(QDir(buildDir).filePath(candidate + QStringLiteral(STATION_EXECUTABLE_SUFFIX)));
        if (file.isFile() && file.isExecutable())
            return file.absoluteFilePath();
    }
    return {};
}
