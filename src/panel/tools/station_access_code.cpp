// station-access-code: sets the access code of manual mode for the station that
// starts in the current directory. The code comes from the argument or, safer
// (it stays out of the shell's history and the process list), from the first
// line of standard input. Only the code's salted digest is written.

#include "panel/AccessCode.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() > 1 || (arguments.size() == 1 && arguments.front().startsWith(QLatin1Char('-')))) {
        err << "Использование: station-access-code [КОД]\n"
               "Задаёт код доступа к ручному режиму в файле "
            << AccessCode::FileName
            << " текущего каталога.\n"
               "Без аргумента код читается из первой строки стандартного ввода.\n";
        return 2;
    }

    QString text = arguments.isEmpty() ? QTextStream(stdin).readLine() : arguments.front();
    const auto code = AccessCode::parseCode(text);
    text.fill(QLatin1Char('0'));
    if (!code) {
        err << "Код доступа должен быть неотрицательным целым числом без знака и ведущих нулей.\n";
        return 1;
    }

    const QString path = QDir::current().filePath(QString::fromLatin1(AccessCode::FileName));
    if (!AccessCode::store(path, *code)) {
        err << "Файл " << QDir::toNativeSeparators(path) << " не удалось записать.\n";
        return 1;
    }
    out << "Код доступа задан: " << QDir::toNativeSeparators(path) << "\n";
    return 0;
}
