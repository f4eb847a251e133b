#include "report/report_fixture.h"

#include "report/ExportedTest.h"
#include "report/pdf/ReportActions.h"

#include "support/FakePrompts.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace reportfixture;

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ReportActionsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_folder.reset(new QTemporaryDir);
        QVERIFY(m_folder->isValid());
        QStringList lines = header(QStringLiteral("АКБ"), QStringLiteral("30.03.2024 22:00:00"));
        lines << line(0, 12.6) << line(1, 12.5);
        m_results = writeResults(m_folder->path(), "results.txt", lines);
        m_record = recordOf(lines);
    }

    void exportWritesTheCsvAndTheJsonBesideIt()
    {
        FakePrompts prompts;
        prompts.saveAnswers.append({m_folder->filePath("export.csv"), 0});
        QVERIFY(reportactions::exportResults(prompts, m_record, m_results));

        QCOMPARE(prompts.saveDialogs.size(), 1);
        const OperatorPrompts::SaveDialog &dialog = prompts.saveDialogs.front();
        QCOMPARE(dialog.title, QStringLiteral("Экспорт результатов"));
        QCOMPARE(dialog.filter, QStringLiteral("CSV (*.csv)|*.csv"));
        QCOMPARE(dialog.defaultSuffix, QStringLiteral("csv"));
        QVERIFY(dialog.confirmOverwrite);
        QVERIFY(prompts.messages.isEmpty());

        QVERIFY(readBytes(m_folder->filePath("export.csv")).startsWith("Test Time / s,"));
        const QJsonObject json = QJsonDocument::fromJson(readBytes(m_folder->filePath("export.json"))).object();
        QCOMPARE(json["csv"].toObject()["file"].toString(), QStringLiteral("export.csv"));
        QCOMPARE(json["measurementCount"].toInt(), 2);
    }

    void reportWritesThePdf()
    {
        FakePrompts prompts;
        prompts.saveAnswers.append({m_folder->filePath("report.pdf"), 0});
        QVERIFY(reportactions::saveReport(prompts, m_record, m_results, russian()));
        const OperatorPrompts::SaveDialog &dialog = prompts.saveDialogs.front();
        QCOMPARE(dialog.title, QStringLiteral("Сохранение отчёта об испытании"));
        QCOMPARE(dialog.filter, QStringLiteral("PDF (*.pdf)|*.pdf"));
        QCOMPARE(dialog.defaultSuffix, QStringLiteral("pdf"));
        QVERIFY(dialog.confirmOverwrite);
        QVERIFY(readBytes(m_folder->filePath("report.pdf")).startsWith("%PDF-"));
    }

    void cancelWritesNothing()
    {
        FakePrompts prompts;
        QVERIFY(!reportactions::exportResults(prompts, m_record, m_results));
        QVERIFY(!reportactions::saveReport(prompts, m_record, m_results));
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{"results.txt"});
    }

    // The station's save message, no partial file, and never the results file written over.
    void failuresShowTheSaveMessage_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::newRow("a folder that does not exist") << "no/such/folder/out";
        QTest::newRow("the results file itself") << "results.txt";
    }

    void failuresShowTheSaveMessage()
    {
        QFETCH(QString, chosen);
        const QByteArray before = readBytes(m_results);
        FakePrompts prompts;
        prompts.saveAnswers.append({m_folder->filePath(chosen), 0});
        prompts.saveAnswers.append({m_folder->filePath(chosen), 0});
        QVERIFY(!reportactions::exportResults(prompts, m_record, m_results));
        QVERIFY(!reportactions::saveReport(prompts, m_record, m_results));
        QCOMPARE(prompts.messages,
            QStringList({"  Файл экспорта результатов не удалось сохранить!",
                "  Файл отчёта об испытании не удалось сохранить!"}));
        QCOMPARE(readBytes(m_results), before);
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{"results.txt"});
    }

    void metadataBesideTheCsv_data()
    {
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("json");
        QTest::newRow("csv") << "/data/test.csv"
                             << "/data/test.json";
        QTest::newRow("two dots") << "/data/test.2024.csv"
                                  << "/data/test.2024.json";
        QTest::newRow("no suffix") << "/data/test"
                                   << "/data/test.json";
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
    QString m_results;
    ExportedTest m_record;
};

QTEST_MAIN(ReportActionsTest)
#include "tst_report_actions.moc"
