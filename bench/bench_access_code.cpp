// Figures of the access code check: how long a typed text waits for its answer
// (one PBKDF2 derivation on a worker thread) at the default and at the most
// iterations a file may ask for, and how long the window's call itself takes.
#include "panel/AccessCode.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void answerDelay(const QString &folder, int iterations, int rounds)
{
    const QString path = folder + QStringLiteral("/AccessCode.cfg");
    AccessCode::store(path, 4711, iterations);
    const AccessCode code = AccessCode::load(path);
    std::vector<double> waits;
    std::vector<double> calls;
    for (int round = 0; round < rounds; ++round) {
        const QString typed = QString::number(1000 + round); // never the code: each one derived anew
        QElapsedTimer timer;
        timer.start();
        bool answered = code.check(typed).has_value();
        calls.push_back(double(timer.nsecsElapsed()) / 1e3);
        while (!answered) {
            QThread::usleep(200);
            answered = code.check(typed).has_value();
        }
        waits.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("%7d iterations: answer after %8.1f ms, the call itself %6.1f us (medians of %d)\n", iterations,
        median(waits), median(calls), rounds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    std::printf("bench_access_code\n");
    QTemporaryDir dir;
    answerDelay(dir.path(), AccessCode::DefaultIterations, smoke ? 3 : 21);
    answerDelay(dir.path(), AccessCode::MaxIterations, smoke ? 1 : 11);
    return 0;
}
