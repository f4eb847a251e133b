#include "report/report_fixture.h"
#include "support/CheckerTools.h"

#include "base/AtomicFile.h"
#include "report/CsvExport.h"
#include "report/ExportedTest.h"
#include "report/MetadataJson.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

#include <iterator>

using namespace reportfixture;

namespace {

// A cell that holds no number keeps the value 0, so the type has to be checked together with the
// value.
struct Cell {
    QString type; // office:value-type
    double value = 0;
};

// The cells of a flat ODF spreadsheet's first table, row by row, repeats expanded.
QList<QList<Cell>> cellsOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QList<Cell>> rows;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        // Stops at the end of the first table, so later tables add no rows. name() leaves out the
        // namespace prefix, while the attribute lookups below need it.
        if (xml.isEndElement() && xml.name() == QLatin1String("table"))
            break;
        if (!xml.isStartElement())
            continue;
        const auto attributes = xml.attributes();
        if (xml.name() == QLatin1String("table-row")) {
            rows.append(QList<Cell>());
        } else if (xml.name() == QLatin1String("table-cell") && !rows.isEmpty()) {
            const Cell cell{
                attributes.value("office:value-type").toString(), attributes.value("office:value").toDouble()};
            // The repeat that pads a row to the sheet's width is cut short.
            const int repeats = qMax(1, attributes.value("table:number-columns-repeated").toInt());
            for (int i = 0; i < repeats && rows.last().size() < 8; ++i)
                rows.last().append(cell);
        }
    }
    return rows;
}

QList<QByteArrayList> csvRows(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArrayList> rows;
    for (const QByteArray &row : file.readAll().split('\n'))
        if (!row.isEmpty())
            rows.append(row.trimmed().split(','));
    return rows;
}

double csvNumber(const QByteArray &field)
{
    bool ok = false;
    const double value = field.toDouble(&ok);
    return ok ? value : qQNaN();
}

// A LibreOffice user profile whose locale is `locale` ("de-DE"), as a user's would be.
bool writeProfile(const QString &profile, const QString &locale)
{
    // LibreOffice looks for its settings in the "user" folder inside the profile, so that folder
    // has to exist before the file can be opened.
    if (!QDir().mkpath(profile + "/user"))
        return false;
    QFile settings(profile + "/user/registrymodifications.xcu");
    if (!settings.open(QIODevice::WriteOnly))
        return false;
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
        "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
        "<item oor:path=\"/org.openoffice.Setup/L10N\"><prop oor:name=\"ooSetupSystemLocale\" oor:op=\"fuse\">"
        "<value>%1</value></prop></item>\n"
        "</oor:items>\n");
    const QByteArray bytes = text.arg(locale).toUtf8();
    // The file is closed when the function returns, so its content is on disk before the caller
    // starts LibreOffice.
    return settings.write(bytes) == bytes.size();
}

} // namespace

class CsvReadersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // Values a German or Russian spreadsheet misreads without being told the
        // file's language: "12.346" is twelve thousand to one, text to the other.
        QStringList lines = header(QStringLiteral("АКБ №1"), QStringLiteral("30.03.2024 22:00:00"));
        for (int i = 0; i < 200; ++i)
            lines.append(line(i / 96.0 + (i > 150 ? 12 : 0), (i % 3 == 0 ? 12.346 : 1.5) - i * 0.001));
        lines.append(line(700.5, -0.25));
        m_results = writeResults(m_folder.path(), "results.txt", lines);
        const auto source = readResultsSource(m_results).source;
        QVERIFY(source);
        m_record = makeExportedTest(*source, russian(), StationZone(berlin()));
        m_csv = m_folder.filePath("results.csv");
        QVERIFY(writeFileAtomically(m_csv, csvexport::csvText(m_record)));
        m_rows = csvRows(m_csv);
        QCOMPARE(m_rows.size(), 202);
    }

    // Python's csv module gives numbers equal to the results file's, whatever locale
    // the environment names (the script sets it where it is installed).
    void pythonCsvModule_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("German") << "de_DE.UTF-8";
        QTest::newRow("Russian") << "ru_RU.UTF-8";
    }

    void pythonCsvModule()
    {
        SKIP_WITHOUT_CHECKER_TOOLS();
        QFETCH(QString, locale);
        const QString python = QStandardPaths::findExecutable("python3");
        if (python.isEmpty())
            QFAIL("python3 is missing: scripts/install-deps.sh installs it");
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", locale);
        environment.insert("LANG", locale);
        process.setProcessEnvironment(environment);
        process.start(python, {QStringLiteral(REPORT_TESTS_DIR "/read_csv.py"), m_results, m_csv});
        QVERIFY(process.waitForFinished(120000));
        const QByteArray output = process.readAllStandardOutput() + process.readAllStandardError();
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("201 rows read as numbers"), output.constData());
    }

    // LibreOffice under a German and a Russian profile, told the file's language by the
    // import options the JSON carries, reads every number as that number. Without them
    // it reads by its own locale: the control shows the profile's locale took hold.
    // The three conversions run side by side; each takes seconds to start.
    void libreOffice()
    {
        SKIP_WITHOUT_CHECKER_TOOLS();
        const QString office = QStandardPaths::findExecutable("soffice");
        if (office.isEmpty())
            QSKIP("LibreOffice is not installed (scripts/install-deps.sh installs libreoffice-calc-nogui)");
        const QString options =
            metadatajson::metadata(m_record, "results.csv")["csv"].toObject()["libreOfficeImportOptions"].toString();
        QVERIFY(!options.isEmpty());

        const struct {
            QString name;
            QString locale;
            bool withImportOptions;
        } conversions[] = {
            {"German, options from the JSON", "de-DE", true},
            {"Russian, options from the JSON", "ru-RU", true},
            {"German, no options: misread", "de-DE", false},
        };
        constexpr int Count = int(std::size(conversions));
        QTemporaryDir work[Count];
        QProcess processes[Count];
        for (int i = 0; i < Count; ++i) {
            QVERIFY(work[i].isValid());
            QVERIFY(writeProfile(work[i].filePath("profile"), conversions[i].locale));
            QStringList arguments{
                "-env:UserInstallation=" + QUrl::fromLocalFile(work[i].filePath("profile")).toString(), "--headless",
                "--norestore"};
            if (conversions[i].withImportOptions)
                arguments << "--infilter=CSV:" + options;
            arguments << "--convert-to"
                      << "fods"
                      << "--outdir" << work[i].path() << m_csv;
            processes[i].start(office, arguments);
        }

        const int numbers = int(m_rows.size() - 1) * 3;
        for (int i = 0; i < Count; ++i) {
            const QString &name = conversions[i].name;
            QVERIFY2(processes[i].waitForFinished(300000), qPrintable(name));
            const QString converted = work[i].filePath("results.fods");
            QVERIFY2(QFile::exists(converted), processes[i].readAllStandardError().constData());

            const QList<QList<Cell>> cells = cellsOf(converted);
            QVERIFY2(cells.size() == m_rows.size(), qPrintable(name));
            int numbersRead = 0;
            for (qsizetype r = 1; r < m_rows.size(); ++r) {
                for (int c = 0; c < 3; ++c) {
                    const Cell cell = cells[r].value(c);
                    numbersRead += cell.type == QLatin1String("float") && cell.value == csvNumber(m_rows[r][c]);
                }
            }
            const QString counted = name + QStringLiteral(": %1 of %2 numbers").arg(numbersRead).arg(numbers);
            if (conversions[i].withImportOptions)
                QVERIFY2(numbersRead == numbers, qPrintable(counted));
            else
                QVERIFY2(numbersRead < numbers / 2, qPrintable(counted));
        }
    }

private:
    QTemporaryDir m_folder;
    QString m_results;
    QString m_csv;
    ExportedTest m_record;
    // Row 0 is the CSV header, so the measurements start at index 1.
    QList<QByteArrayList> m_rows;
};

QTEST_GUILESS_MAIN(CsvReadersTest)
#include "tst_csv_readers.moc"
