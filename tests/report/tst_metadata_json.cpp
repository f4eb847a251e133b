#include "report/report_fixture.h"

#include "report/ExportedTest.h"
#include "report/MetadataJson.h"

#include "results/ResultsLines.h"

#include "base/TextFile.h"
#include "base/Version.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace reportfixture;

class MetadataJsonTest : public QObject {
    Q_OBJECT

private slots:
    void fieldsOfAFinishedTest()
    {
        const QStringList lines = header(QStringLiteral("АКБ 6СТ-60 №117"), QStringLiteral("30.03.2024 22:00:00")) +
            QStringList{line(0, 12.6), line(0.5, 12.55), QStringLiteral("??"), line(1.5, 12.477),
                interruptionLine(QDateTime(QDate(2024, 4, 1), QTime(9, 30)), russian())};
        // The text survives the file: parse it back as a reader of the file would.
        const QJsonObject json = QJsonDocument::fromJson(metadatajson::metadataText(recordOf(lines), "r.csv")).object();

        QCOMPARE(json["object"].toString(), QStringLiteral("АКБ 6СТ-60 №117"));
        QCOMPARE(json["task"].toString(), QStringLiteral("Саморазряд до 10,5В или 30сут"));
        QCOMPARE(json["endVoltage"].toDouble(), 10.5);
        QCOMPARE(json["endTime"].toString(), QStringLiteral("30сут"));
        QCOMPARE(json["start"].toString(), QStringLiteral("2024-03-30T22:00:00.000+01:00"));
        QCOMPARE(json["timeZone"].toString(), QStringLiteral("Europe/Berlin"));
        QCOMPARE(json["measurementCount"].toInt(), 3);
        QCOMPARE(json["skippedLines"].toInt(), 1);

        const QJsonObject first = json["firstMeasurement"].toObject();
        QCOMPARE(first["elapsedDays"].toDouble(), 0.0);
        QCOMPARE(first["voltage"].toDouble(), 12.6);
        QCOMPARE(first["dateTime"].toString(), QStringLiteral("2024-03-30T22:00:00.000+01:00"));
        const QJsonObject last = json["lastMeasurement"].toObject();
        QCOMPARE(last["elapsedDays"].toDouble(), 1.5);
        QCOMPARE(last["voltage"].toDouble(), 12.477);
        QCOMPARE(last["dateTime"].toString(), QStringLiteral("2024-04-01T11:00:00.000+02:00"));
        QCOMPARE(json["durationSeconds"].toDouble(), 129600.0);
        // Exactly the difference of the file's numbers, without the last bit's noise.
        QCOMPARE(json["voltageChange"].toDouble(), -0.123);
        // ΔU as the page and the report give it.
        QCOMPARE(json["lossMillivolts"].toDouble(), 123.0);

        const QJsonObject interruption = json["interruption"].toObject();
        QCOMPARE(interruption["text"].toString(), lines.last());
        QCOMPARE(interruption["dateTime"].toString(), QStringLiteral("2024-04-01T09:30:00.000+02:00"));

        const QJsonObject file = json["resultsFile"].toObject();
        const QByteArray bytes = textfile::encodeLines(lines);
        QCOMPARE(file["name"].toString(), QStringLiteral("results.txt"));
        QCOMPARE(file["size"].toInteger(), bytes.size());
        QCOMPARE(file["encoding"].toString(), QStringLiteral("windows-1251"));
        QCOMPARE(
            file["sha256"].toString().toLatin1(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        QCOMPARE(json["stationVersion"].toString(), QString::fromLatin1(StationVersion));

        const QJsonObject csv = json["csv"].toObject();
        QCOMPARE(csv["file"].toString(), QStringLiteral("r.csv"));
        QCOMPARE(csv["delimiter"].toString(), QStringLiteral(","));
        QCOMPARE(csv["decimalSeparator"].toString(), QStringLiteral("."));
        QCOMPARE(csv["libreOfficeImportOptions"].toString(), QStringLiteral("44,34,76,1,,1033"));
        QVERIFY(json["analysis"].isNull());

        // The operator's own layout says so, with the options a spreadsheet needs for it.
        const QJsonObject own =
            metadatajson::metadata(recordOf(lines), "r.csv", csvexport::CsvLayout{';', ','})["csv"].toObject();
        QCOMPARE(own["delimiter"].toString(), QStringLiteral(";"));
        QCOMPARE(own["decimalSeparator"].toString(), QStringLiteral(","));
        QCOMPARE(own["header"].toString(), QStringLiteral("Test Time / s;Elapsed Time / d;Voltage / V;Date Time"));
        QCOMPARE(own["libreOfficeImportOptions"].toString(), QStringLiteral("59,34,76,1"));
    }

    // What the file lacks is null, never a guess or a zero.
    void missingFactsAreNull()
    {
        const QJsonObject json = metadatajson::metadata(recordOf({line(0, 12.6)}));
        for (const char *key : {"object", "task", "endVoltage", "endTime", "start", "voltageChange", "lossMillivolts",
                 "interruption", "csv", "analysis"})
            QVERIFY2(json[QLatin1String(key)].isNull(), key);
        QCOMPARE(json["measurementCount"].toInt(), 1);
        QVERIFY(json["firstMeasurement"].toObject()["dateTime"].isNull());

        const QJsonObject empty = metadatajson::metadata(recordOf({}));
        QCOMPARE(empty["measurementCount"].toInt(), 0);
        QVERIFY(empty["firstMeasurement"].isNull());
        QVERIFY(empty["lastMeasurement"].isNull());
        QVERIFY(empty["durationSeconds"].isNull());
    }

    // The first and the last measurement, the duration and ΔU are those in time, not in
    // the lines' order; a value no instrument takes is not one of them.
    void figuresInTimeOrder()
    {
        const QStringList lines = header(QStringLiteral("А"), QStringLiteral("30.03.2024 22:00:00")) +
            QStringList{line(2, 12.4), line(1, 12.5), QStringLiteral("3,00000000 1e308"), line(0, 12.6)};
        const QJsonObject json = metadatajson::metadata(recordOf(lines));
        QCOMPARE(json["measurementCount"].toInt(), 4);
        QCOMPARE(json["firstMeasurement"].toObject()["elapsedDays"].toDouble(), 0.0);
        QCOMPARE(json["lastMeasurement"].toObject()["elapsedDays"].toDouble(), 2.0);
        QCOMPARE(json["durationSeconds"].toDouble(), 172800.0);
        QCOMPARE(json["voltageChange"].toDouble(), -0.2);
    }

    // The analysis page's figures travel as they are handed over.
    void analysisFigures()
    {
        ExportedTest record = recordOf({line(0, 12.6), line(1, 12.5)});
        record.analysis = {
            {QStringLiteral("rateMillivoltsPerDay"), QStringLiteral("Скорость, мВ/сут"), QStringLiteral("100,0"),
                100.0},
            {QStringLiteral("verdict"), QStringLiteral("Заключение"), QStringLiteral("Годен"), QStringLiteral("Годен")},
        };
        const QJsonObject analysis = metadatajson::metadata(record)["analysis"].toObject();
        QCOMPARE(analysis.size(), 2);
        QCOMPARE(analysis["rateMillivoltsPerDay"].toDouble(), 100.0);
        QCOMPARE(analysis["verdict"].toString(), QStringLiteral("Годен"));
    }
};

// Only a core application is created, since building JSON needs no GUI. The moc include after it
// is required because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(MetadataJsonTest)
#include "tst_metadata_json.moc"
