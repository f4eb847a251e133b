#include "chart/ChartLogModel.h"
#include "chart/ChartModel.h"
#include "results/ResultsDocument.h"

#include <QTest>

#include <random>

using chart::ChartLogModel;
using Kind = ChartLogModel::Change::Kind;

Q_DECLARE_METATYPE(Kind)

namespace {

const QLocale Russian(QLocale::Russian, QLocale::Russia);

const QStringList Header{
    QStringLiteral("Объект: АКБ-1"),
    QStringLiteral("Саморазряд до 1,2В или 3сут"),
    QStringLiteral("Начало тестирования: 05.03.2024 09:07:05"),
    QStringLiteral("Время,сут.   U,В"),
};

QString line(double days, double volts)
{
    return Russian.toString(days, 'f', 8) + u' ' + Russian.toString(volts, 'f', 3);
}

// A line as a log may hold it: mostly measurements going forward through every time
// unit, some going back, repeated times, foreign lines, an interruption.
QString randomLine(std::mt19937 &random, double &days)
{
    const int kind = int(random() % 100);
    if (kind < 3)
        return QStringLiteral("комментарий оператора");
    if (kind < 5)
        return QStringLiteral("Прервано пользователем: 05.03.2024 09:27:05");
    if (kind < 12)
        return line(days * (random() % 1000) / 1000.0, 3.0 + (random() % 1000) / 1000.0); // back in time
    if (kind >= 20)
        days += (random() % 1000) * (kind < 60 ? 1e-6 : kind < 90 ? 1e-3 : 1.0);
    return line(days, 3.0 + (random() % 1000) / 1000.0);
}

void compareWithRebuild(const ChartLogModel &model, const QStringList &lines)
{
    const chart::ChartContent rebuilt = chart::buildChart(lines, true);
    const chart::ChartContent kept = model.content();
    QCOMPARE(kept.timeTitle, rebuilt.timeTitle);
    QCOMPARE(kept.scale, rebuilt.scale);
    QCOMPARE(kept.points.size(), rebuilt.points.size());
    for (qsizetype i = 0; i < kept.points.size(); ++i) {
        // Bit for bit: both read the same texts and multiply by the same factor.
        QVERIFY2(kept.points[i].x() == rebuilt.points[i].x() && kept.points[i].y() == rebuilt.points[i].y(),
            qPrintable(QString::number(i)));
    }
    ChartLogModel fresh;
    fresh.update(lines, true);
    QCOMPARE(model.unreadLines(), fresh.unreadLines());
}

} // namespace

class ChartLogModelTest : public QObject {
    Q_OBJECT

private slots:
    // Grown line by line, edited now and then: always what a rebuild gives.
    void keptUpToDateEqualsARebuild_data()
    {
        QTest::addColumn<int>("seed");
        for (int seed = 1; seed <= 12; ++seed)
            QTest::addRow("seed %d", seed) << seed;
    }

    void keptUpToDateEqualsARebuild()
    {
        QFETCH(int, seed);
        std::mt19937 random(seed);
        ChartLogModel model;
        QStringList log = Header.mid(0, int(random() % 5));
        double days = 0;
        int appended = 0;
        for (int step = 0; step < 400; ++step) {
            const int what = int(random() % 100);
            if (what < 2 && log.size() > 5) {
                log[4 + int(random() % (log.size() - 4))] = randomLine(random, days); // the operator edits
            } else if (what < 3 && !log.isEmpty()) {
                log.removeLast(); // a save that failed takes its line back
            } else {
                const int count = what < 6 ? 2 + int(random() % 3) : 1;
                for (int i = 0; i < count; ++i)
                    log.append(log.size() < 4 ? Header[log.size()] : randomLine(random, days));
            }
            const ChartLogModel::Change change = model.update(log, true);
            appended += change.kind == Kind::Appended;
            compareWithRebuild(model, log);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(appended > 300);
    }

    void whatAnUpdateChanged_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<qsizetype>("firstInserted");
        QTest::addColumn<bool>("unitChanged");

        const QStringList three = Header + QStringList{line(0.001, 3), line(0.002, 2.9), line(0.003, 2.8)};
        QTest::newRow("one more, forward")
            << three << three + QStringList{line(0.004, 2.7)} << Kind::Appended << qsizetype(3) << false;
        QTest::newRow("one more, back in time")
            << three << three + QStringList{line(0.0015, 2.7)} << Kind::Appended << qsizetype(1) << false;
        QTest::newRow("one more, into hours")
            << three << three + QStringList{line(0.5, 2.7)} << Kind::Appended << qsizetype(3) << true;
        QTest::newRow("the first measurement")
            << Header << Header + QStringList{line(0.001, 3)} << Kind::Appended << qsizetype(0) << false;
        QTest::newRow("the same lines") << three << three << Kind::None << qsizetype(0) << false;
        QTest::newRow("a line edited") << three
                                       << Header + QStringList{line(0.001, 3), line(0.002, 2.5), line(0.003, 2.8)}
                                       << Kind::Rebuilt << qsizetype(0) << false;
        QTest::newRow("a line fewer") << three << three.mid(0, 6) << Kind::Rebuilt << qsizetype(0) << false;
        QTest::newRow("a new test") << three << Header << Kind::Rebuilt << qsizetype(0) << false;
    }

    void whatAnUpdateChanged()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(Kind, kind);
        QFETCH(qsizetype, firstInserted);
        QFETCH(bool, unitChanged);
        ChartLogModel model;
        QCOMPARE(model.update(before, true).kind, Kind::Rebuilt);
        // The log as the text box holds it after the operator typed elsewhere: the same
        // texts in new strings.
        QStringList reread;
        for (const QString &text : after)
            reread.append(QString(text.constData(), text.size()));
        const ChartLogModel::Change change = model.update(reread, true);
        QCOMPARE(change.kind, kind);
        if (kind == Kind::Appended)
            QCOMPARE(change.firstInserted, firstInserted);
        QCOMPARE(change.unitChanged, unitChanged);
        compareWithRebuild(model, after);
    }

    // Without a results file the chart keeps everything it shows.
    void withoutResultsFileNothingChanges()
    {
        ChartLogModel model;
        const QStringList log = Header + QStringList{line(0.001, 3), line(0.002, 2.9)};
        model.update(log, true);
        QCOMPARE(model.update(Header, false).kind, Kind::None);
        QCOMPARE(model.points().size(), 2);
        QCOMPARE(model.voltageRange(), (std::optional(std::pair{2.9, 3.0})));
        QCOMPARE(model.update(log + QStringList{line(0.003, 2.8)}, true).kind, Kind::Appended);
        QCOMPARE(model.voltageRange(), (std::optional(std::pair{2.8, 3.0})));
    }

    // A line that does not read is counted as every reader of a log counts it: the
    // interruption is a line of its own, not an unread one.
    void countsUnreadLinesAsTheDocumentDoes_data()
    {
        QTest::addColumn<int>("seed");
        for (int seed = 1; seed <= 6; ++seed)
            QTest::addRow("seed %d", seed) << seed;
    }

    void countsUnreadLinesAsTheDocumentDoes()
    {
        QFETCH(int, seed);
        std::mt19937 random(seed);
        ChartLogModel model;
        QStringList log = Header;
        double days = 0;
        for (int step = 0; step < 200; ++step) {
            log.append(randomLine(random, days));
            model.update(log, true);
            QCOMPARE(model.unreadLines(), readResultsDocument(log, Russian).skippedLines);
        }
        QVERIFY(model.unreadLines() > 0);
    }

    // The default locale changes nothing: a point file reads under a comma locale, and
    // another locale does not read the log anew.
    void theDefaultLocaleChangesNothing()
    {
        const QLocale saved;
        QLocale::setDefault(Russian);
        ChartLogModel model;
        const QStringList log = Header + QStringList{QStringLiteral("0.00100000 3.000")};
        model.update(log, true);
        QCOMPARE(model.points(), (QList<QPointF>{{86.4, 3.0}}));
        QLocale::setDefault(QLocale::c());
        QCOMPARE(model.update(log, true).kind, Kind::None);
        QCOMPARE(model.update(log + QStringList{line(0.002, 2.9)}, true).kind, Kind::Appended);
        QCOMPARE(model.points(), (QList<QPointF>{{86.4, 3.0}, {172.8, 2.9}}));
        QLocale::setDefault(saved);
    }
};

QTEST_GUILESS_MAIN(ChartLogModelTest)
#include "tst_chart_log_model.moc"
