#include "report/report_fixture.h"

#include "report/ExportedTest.h"
#include "report/pdf/ReportActions.h"
#include "report/pdf/ResultsReports.h"

#include "support/FakePrompts.h"
#include "support/FileNodes.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using namespace reportfixture;

namespace {

// A file that cannot be opened reads as empty, so the checks on leading bytes fail for a file that
// was not written.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The buttons as the window has them, for the log `lines` of the results file `path`.
class Buttons {
public:
    Buttons(FakePrompts &prompts, const QStringList &lines, const QString &path)
        : reports(
              prompts,
              [lines, path] {
                  return ResultsReports::Source{lines, path, {}};
              },
              nullptr, russian()),
          finished(&reports, &ResultsReports::finished),
          confirmed(&reports, &ResultsReports::confirmed)
    {
    }

    // Runs one button to its end; false when it wrote nothing (cancelled, or failed).
    bool press(void (ResultsReports::*button)())
    {
        const qsizetype before = finished.size();
        (reports.*button)();
        if (!reports.busy())
            return false; // cancelled: nothing runs
        if (!finished.wait(20000) || finished.size() != before + 1)
            return false;
        return finished.last().at(1).toBool();
    }

    ResultsReports reports;
    QSignalSpy finished;
    QSignalSpy confirmed;
};

} // namespace

class ReportActionsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_folder.reset(new QTemporaryDir);
        QVERIFY(m_folder->isValid());
        m_lines = header(QStringLiteral("АКБ"), QStringLiteral("30.03.2024 22:00:00"));
        m_lines << line(0, 12.6) << line(1, 12.5);
        m_results = writeResults(m_folder->path(), "results.txt", m_lines);
    }

    void exportWritesTheCsvAndTheJsonBesideIt()
    {
        FakePrompts prompts;
        prompts.saveAnswers.append({m_folder->filePath("export.csv"), 0});
        Buttons buttons(prompts, m_lines, m_results);
        QVERIFY(buttons.press(&ResultsReports::exportResults));

        QCOMPARE(prompts.saveDialogs.size(), 1);
        const OperatorPrompts::SaveDialog &dialog = prompts.saveDialogs.front();
        QCOMPARE(dialog.title, QStringLiteral("Экспорт результатов"));
        // The locale-proof CSV first, the default; the operator's own (a decimal comma) second.
        QCOMPARE(dialog.filter,
            QStringLiteral("CSV (*.csv)|*.csv|CSV для табличного редактора на этом ПК: «;» и «,» (*.csv)|*.csv"));
        QCOMPARE(dialog.defaultSuffix, QStringLiteral("csv"));
        QVERIFY(dialog.confirmOverwrite);
        // The Object and the test's start date.
        QCOMPARE(dialog.fileName, QStringLiteral("АКБ_2024-03-30.csv"));
        QVERIFY(prompts.messages.isEmpty());
        // Said on the status line, not in a box.
        QCOMPARE(buttons.confirmed.size(), 1);
        QCOMPARE(
            buttons.confirmed.front().at(0).toString(), QStringLiteral("Экспорт записан: export.csv и export.json"));

        QVERIFY(readBytes(m_folder->filePath("export.csv")).startsWith("Test Time / s,"));
        const QJsonObject json = QJsonDocument::fromJson(readBytes(m_folder->filePath("export.json"))).object();
        QCOMPARE(json["csv"].toObject()["file"].toString(), QStringLiteral("export.csv"));
        QCOMPARE(json["measurementCount"].toInt(), 2);
    }

    void secondEntryWritesTheOperatorsOwnCsv()
    {
        FakePrompts prompts;
        prompts.saveAnswers.append({m_folder->filePath("own.csv"), 1});
        Buttons buttons(prompts, m_lines, m_results);
        QVERIFY(buttons.press(&ResultsReports::exportResults));
        const QByteArray csv = readBytes(m_folder->filePath("own.csv"));
        QVERIFY(csv.startsWith("Test Time / s;Elapsed Time / d;"));
        QVERIFY(csv.contains(";12,6;"));
        const QJsonObject json = QJsonDocument::fromJson(readBytes(m_folder->filePath("own.json"))).object();
        QCOMPARE(json["csv"].toObject()["delimiter"].toString(), QStringLiteral(";"));
    }

    void suggestedFileName_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("name");
        QTest::newRow("Object and start")
            << header(QStringLiteral("АКБ-3"), QStringLiteral("30.11.2026 09:00:00")) << "АКБ-3_2026-11-30.pdf";
        QTest::newRow("what no file name holds")
            << header(QStringLiteral(" ..a/b:c*? "), QStringLiteral("30.11.2026 09:00:00")) << "a_b_c___2026-11-30.pdf";
        QTest::newRow("no header: today alone") << QStringList{line(0, 12.6)} << "2026-12-01.pdf";
    }

    void suggestedFileName()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, name);
        QCOMPARE(reportactions::suggestedFileName(lines, QStringLiteral("pdf"), QDate(2026, 12, 1), russian()), name);
    }

    void reportWritesThePdf()
    {
        FakePrompts prompts;
        prompts.saveAnswers.append({m_folder->filePath("report.pdf"), 0});
        Buttons buttons(prompts, m_lines, m_results);
        QVERIFY(buttons.press(&ResultsReports::saveReport));
        const OperatorPrompts::SaveDialog &dialog = prompts.saveDialogs.front();
        QCOMPARE(dialog.title, QStringLiteral("Сохранение отчёта об испытании"));
        QCOMPARE(dialog.filter, QStringLiteral("PDF (*.pdf)|*.pdf"));
        QCOMPARE(dialog.fileName, QStringLiteral("АКБ_2024-03-30.pdf"));
        QCOMPARE(buttons.confirmed.front().at(0).toString(), QStringLiteral("Отчёт записан: report.pdf"));
        QCOMPARE(dialog.defaultSuffix, QStringLiteral("pdf"));
        QVERIFY(dialog.confirmOverwrite);
        QVERIFY(readBytes(m_folder->filePath("report.pdf")).startsWith("%PDF-"));
    }

    void cancelWritesNothing()
    {
        FakePrompts prompts;
        Buttons buttons(prompts, m_lines, m_results);
        QVERIFY(!buttons.press(&ResultsReports::exportResults));
        QVERIFY(!buttons.press(&ResultsReports::saveReport));
        QCOMPARE(buttons.finished.size(), 0);
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{"results.txt"});
    }

    // The station's save message and on its next line why, naming the file; no partial
    // file, never the results file written over, nor a FIFO or a device fed.
    void failuresShowTheSaveMessage_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("kind"); // what the test puts there first
        QTest::addColumn<QString>("why");
        QTest::newRow("a folder that does not exist") << "no/such/folder/out"
                                                      << ""
                                                      << "";
        QTest::newRow("the results file itself") << "results.txt"
                                                 << ""
                                                 << "это файл результатов";
        for (const QString &kind : filenodes::refusedKinds())
            QTest::newRow(qPrintable(kind)) << "node" << kind << "а не обычный файл";
    }

    void failuresShowTheSaveMessage()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, kind);
        QFETCH(QString, why);
        const QString path = m_folder->filePath(chosen);
        if (!kind.isEmpty()) {
            const filenodes::Made made = filenodes::make(kind, path);
            if (made == filenodes::Made::NotHere)
                QSKIP(qPrintable(filenodes::notHereReason(kind)));
            QCOMPARE(made, filenodes::Made::Yes);
        }
        const QString kindBefore = filenodes::kindAt(path);
        const QByteArray before = readBytes(m_results);
        FakePrompts prompts;
        prompts.saveAnswers.append({path, 0});
        prompts.saveAnswers.append({path, 0});
        Buttons buttons(prompts, m_lines, m_results);
        QVERIFY(!buttons.press(&ResultsReports::exportResults));
        QVERIFY(!buttons.press(&ResultsReports::saveReport));
        QCOMPARE(buttons.finished.size(), 2);
        QCOMPARE(buttons.confirmed.size(), 0);
        QCOMPARE(prompts.messages.size(), 2);
        const QStringList saveMessages{
            "  Файл экспорта результатов не удалось сохранить!", "  Файл отчёта об испытании не удалось сохранить!"};
        for (int i = 0; i < 2; ++i) {
            const QStringList lines = prompts.messages[i].split(u'\n');
            QCOMPARE(lines.size(), 2);
            QCOMPARE(lines[0], saveMessages[i]);
            QVERIFY2(lines[1].startsWith("«" + QDir::toNativeSeparators(chosen == "results.txt" ? m_results : path)) ||
                    why.isEmpty(),
                qPrintable(lines[1]));
            QVERIFY2(lines[1].contains(why), qPrintable(lines[1]));
        }
        QCOMPARE(readBytes(m_results), before);
        QCOMPARE(filenodes::kindAt(path), kindBefore);
        QStringList files = QDir(m_folder->path()).entryList(QDir::Files | QDir::System);
        files.removeAll("node");
        files.removeAll("node.target");
        QCOMPARE(files, QStringList{"results.txt"});
    }

    // A write that has ended before its result was told (no event handled yet) is still
    // busy: a second button asks nothing, and the first one's end is not lost.
    void busyUntilTheEndIsTold()
    {
        FakePrompts prompts;
        prompts.saveAnswers.append({m_results, 0});
        prompts.saveAnswers.append({m_folder->filePath("report.pdf"), 0});
        Buttons buttons(prompts, m_lines, m_results);
        buttons.reports.exportResults();
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(buttons.reports.busy());
        buttons.reports.saveReport();
        QCOMPARE(prompts.saveDialogs.size(), 1);
        QVERIFY(buttons.finished.wait(20000));
        QVERIFY(!buttons.reports.busy());
        QCOMPARE(buttons.finished.size(), 1);
        QCOMPARE(buttons.finished.front().at(0).toString(), m_results);
        QCOMPARE(prompts.messages.size(), 1);
        // The message, then the reason on its own line.
        QCOMPARE(prompts.messages.front().split(u'\n').front(), "  Файл экспорта результатов не удалось сохранить!");
    }

    void metadataBesideTheCsv_data()
    {
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("json");
        // A suffix is replaced and a missing one added. Only the last suffix counts, so
        // "test.2024.csv" keeps its "2024".
        QTest::newRow("csv") << "/data/test.csv"
                             << "/data/test.json";
        QTest::newRow("two dots") << "/data/test.2024.csv"
                                  << "/data/test.2024.json";
        QTest::newRow("no suffix") << "/data/test"
                                   << "/data/test.json";
        // Replacing the suffix here would give the CSV's own path, and the metadata would
        // overwrite the data; ".json" is appended instead.
        QTest::newRow("a CSV named .json") << "/data/test.json"
                                           << "/data/test.json.json";
    }

    void metadataBesideTheCsv()
    {
        QFETCH(QString, csv);
        QFETCH(QString, json);
        QCOMPARE(reportactions::metadataPathFor(csv), json);
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QStringList m_lines;
    QString m_results;
};

QTEST_MAIN(ReportActionsTest)
#include "tst_report_actions.moc"
