#include "station/EventJournal.h"
#include "station/JournalTexts.h"
#include "station/Station.h"
#include "station/StationWatch.h"
#include "station/StoreFeed.h"

#include "base/TextFile.h"
#include "link/StationState.h"
#include "results/ResultsLines.h"
#include "results/ResultsLog.h"
#include "store/StoreReader.h"
#include "support/FakePrompts.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The operator's side as plain values, noting the start-up steps it is asked for.
class Face : public StationFace {
public:
    SettingsBin fields;
    QStringList steps;
    const ResultsLog *log = nullptr;

    QString instrumentAddress() const override { return fields.serverAddress; }
    bool autoConnect() const override { return fields.autoConnect; }
    bool manualModeSelected() const override { return false; }
    task::OperatorTask task() const override { return {}; }
    QString testObjectName() const override { return fields.objectName; }
    void clearTestObjectName() override { fields.objectName.clear(); }
    void showSettings(const SettingsBin &values) override
    {
        fields = values;
        steps << QStringLiteral("settings shown");
    }
    SettingsBin fieldSettings() const override { return fields; }
    void settingsLoaded() override { steps << QStringLiteral("settings loaded"); }
    void resultsLoaded() override { steps << QStringLiteral("results loaded: %1 lines").arg(log->lineCount()); }
};

QStringList journalTexts(const QString &directory)
{
    QFile file(QDir(directory).filePath(QLatin1String(EventJournal::FileName)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        texts << line.section(u' ', 1);
    return texts;
}

} // namespace

// One station from its directory: Settings.bin into the face and the state record and
// back, the results file it names, the journal's start and end, in one order.
class StationTest : public QObject {
    Q_OBJECT

    QString m_previousDir;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        m_previousDir = QDir::currentPath();
    }
    void cleanup() { QDir::setCurrent(m_previousDir); }

    void assemblesFromItsDirectory()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir::setCurrent(dir.path()));
        const QString results = dir.filePath(QStringLiteral("cell.txt"));
        QStringList lines = headerLines(QStringLiteral("АКБ-3"), QStringLiteral("3.6"), QStringLiteral("30"),
            QStringLiteral("сут"), QDateTime(QDate(2025, 3, 1), QTime(9, 0)), QLocale::c());
        lines << measurementLine(0.0L, 4.182) << measurementLine(0.5L, 4.18);
        QVERIFY(textfile::writeLines(results, lines));
        SettingsBin file;
        file.serverAddress = QStringLiteral("127.0.0.1");
        file.chartLineColour = 0x0000FF;
        file.resultsFileName = results;
        file.objectName = QStringLiteral("АКБ-3");
        QVERIFY(textfile::writeLines(dir.filePath(SettingsBinFile::FileName), settingsbin::settingsLines(file)));

        StationState state;
        LineListLog log;
        FakePrompts prompts;
        Face face;
        face.log = &log;
        auto station = std::make_unique<Station>(state, log, face, prompts, quint16(1));
        station->start();
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(face.steps,
            (QStringList{QStringLiteral("settings shown"), QStringLiteral("settings loaded"),
                QStringLiteral("results loaded: 6 lines")}));
        QCOMPARE(face.fields.serverAddress, file.serverAddress);
        QCOMPARE(state.chartLineColour, 0x0000FFu);
        QCOMPARE(state.resultsFileName, results);
        QCOMPARE(log.lines(), lines);

        // Back into Settings.bin: the face's fields and the state record's part.
        face.fields.serverAddress = QStringLiteral("10.0.0.7");
        state.chartGridColour = 0x123456;
        station->saveSettings();
        const auto saved = textfile::readLines(dir.filePath(SettingsBinFile::FileName), 1 << 20);
        QVERIFY(saved);
        const SettingsBin reread = settingsbin::parseSettingsLines(*saved, {}).values;
        QCOMPARE(reread.serverAddress, QStringLiteral("10.0.0.7"));
        QCOMPARE(reread.chartGridColour, 0x123456u);
        QCOMPARE(reread.resultsFileName, results);

        // The end of a test clears the Object on the face.
        emit station->session().objectNameCleared();
        QVERIFY(face.fields.objectName.isEmpty());

        station.reset();
        const QStringList texts = journalTexts(dir.path());
        QVERIFY(texts.size() >= 4);
        QCOMPARE(texts.first(),
            QStringLiteral("станция запущена в %1; прибор 127.0.0.1, подключение выключено")
                .arg(QDir::toNativeSeparators(dir.path())));
        QCOMPARE(texts.at(1), QStringLiteral("файл результатов: %1, строк: 6").arg(results));
        QVERIFY(texts.contains(QStringLiteral("настройки сохранены в Settings.bin")));
        QCOMPARE(texts.last(), QStringLiteral("станция остановлена"));
    }

    // The station tells its store what the lab shows: its status, the running test's
    // figures, and the journal's lines but the measurements' (stored themselves).
    void storeHearsOfTheStation()
    {
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        StationState state;
        LineListLog log;
        FakePrompts prompts;
        Face face;
        face.log = &log;
        auto station = std::make_unique<Station>(state, log, face, prompts, quint16(1));
        station->start();
        log.setLines(headerLines(QStringLiteral("АКБ-4"), QStringLiteral("3.6"), QStringLiteral("30"),
            QStringLiteral("сут"), QDateTime(QDate(2025, 3, 1), QTime(9, 0)), QLocale::c()));
        emit station->session().testStarted(QDateTime::currentDateTime());
        emit station->session().testRunningChanged(true);
        station->record(journaltext::measurementLogged(1, 0.5L, 4.18));
        emit station->session().logReplaced();

        const QString archive = dir.filePath(QStringLiteral("archive.sqlite"));
        const auto read = [&](auto query) {
            StoreReader reader(archive);
            QString error;
            return reader.open(&error) ? query(reader) : decltype(query(reader)){};
        };
        QTRY_VERIFY_WITH_TIMEOUT(read([](StoreReader &reader) {
            QString error;
            const auto stations = reader.listStations(&error);
            return stations && stations->size() == 1 && stations->first().testRunning;
        }),
            10000);
        QTRY_VERIFY_WITH_TIMEOUT(read([](StoreReader &reader) {
            QString error;
            const auto tests = reader.listTests({}, &error);
            return tests && tests->size() == 1 && tests->first().storedFigures.has_value();
        }),
            10000);
        const auto journalEvents = [&] {
            return read([](StoreReader &reader) {
                QString error;
                const auto tests = reader.listTests({}, &error);
                QStringList texts;
                if (tests && !tests->isEmpty()) {
                    for (const StoredEvent &event :
                        reader.readEvents(tests->first().id, &error).value_or(QList<StoredEvent>{}))
                        texts << event.text;
                }
                return texts;
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(journalEvents().contains(journaltext::testRunningInInstrument(true)), 10000);
        const QStringList events = journalEvents();
        QVERIFY2(events.first().startsWith(QStringLiteral("START: ")), qPrintable(events.join(u'\n')));
        QVERIFY2(std::none_of(events.begin(), events.end(),
                     [](const QString &text) { return text.startsWith(QStringLiteral("измерение записано")); }),
            qPrintable(events.join(u'\n')));
        station.reset();
    }

    // A Settings.bin that cannot be read: the message, the face's own values kept
    // (the defaults), and the file written back with them.
    void unreadableSettingsKeepTheFacesValues()
    {
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        QVERIFY(
            textfile::writeLines(dir.filePath(SettingsBinFile::FileName), {QStringLiteral("x"), QStringLiteral("y")}));
        StationState state;
        LineListLog log;
        FakePrompts prompts;
        Face face;
        face.log = &log;
        face.fields.serverAddress = QStringLiteral("192.168.1.5");
        Station station(state, log, face, prompts, quint16(1));
        station.start();
        QCOMPARE(prompts.messages, QStringList{SettingsBinFile::ReadFailedMessage});
        QCOMPARE(face.fields.serverAddress, QStringLiteral("192.168.1.5"));
        const auto saved = textfile::readLines(dir.filePath(SettingsBinFile::FileName), 1 << 20);
        QVERIFY(saved);
        QCOMPARE(saved->first(), QStringLiteral("192.168.1.5"));
    }
};

QTEST_GUILESS_MAIN(StationTest)
#include "tst_station.moc"
