#include "link/StationState.h"
#include "panel/FieldAdvice.h"
#include "panel/OperatorQuestions.h"
#include "session/TaskValues.h"

#include <QTest>

namespace {

const QLocale Russian(QLocale::Russian, QLocale::Russia);

} // namespace

// Why a task field is red, in the operator's words and numbers, and the questions
// asked before what cannot be taken back.
class FieldAdviceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(Russian); }

    void endVoltage_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("allowed");
        const QString on15 = QStringLiteral("допустимо от 0,08 до 8 В на диапазоне 15В");
        // The end code must stay within 10 to 1000: at 125 ADC units per volt, 8 V at most.
        QTest::newRow("15В, 8 V: the highest") << 1 << "8" << QString() << on15;
        QTest::newRow("15В, 9 V") << 1 << "9"
                                  << "больше 8 В" << on15;
        QTest::newRow("15В, 0,05 V") << 1 << "0,05"
                                     << "меньше 0,08 В" << on15;
        QTest::newRow("zero") << 1 << "0"
                              << "ноль не допускается" << on15;
        QTest::newRow("the other separator") << 1 << "1.5"
                                             << "десятичный разделитель здесь «,», а не «.»" << on15;
        QTest::newRow("not a number") << 1 << "1,2,3"
                                      << "«1,2,3» — не число" << on15;
        QTest::newRow("empty") << 1 << ""
                               << "поле пусто" << on15;
        QTest::newRow("3В at 625") << 0 << "1,7"
                                   << "больше 1,6 В"
                                   << "допустимо от 0,016 до 1,6 В на диапазоне 3В";
        QTest::newRow("370В at 5") << 3 << "250"
                                   << "больше 200 В"
                                   << "допустимо от 2 до 200 В на диапазоне 370В";
    }
    void endVoltage()
    {
        QFETCH(int, range);
        QFETCH(QString, typed);
        QFETCH(QString, problem);
        QFETCH(QString, allowed);
        const StationState state; // 625, 125, 25 and 5 until the first frame
        const FieldAdvice advice = advice::endVoltage(state, range, typed);
        QCOMPARE(advice.problem, problem);
        QCOMPARE(advice.allowed, allowed);
        // Red exactly when the session would not send it.
        QCOMPARE(advice.problem.isEmpty(), task::endVoltageCode(state, range, typed).valid);
        QVERIFY(advice.tooltip().startsWith(problem.isEmpty() ? allowed : problem + u'\n' + allowed));
    }

    void coefficientOfTheRangeNotAboveZero()
    {
        StationState state;
        state.coefficientDiv5 = 0.0f;
        const FieldAdvice advice = advice::endVoltage(state, 1, QStringLiteral("5"));
        QCOMPARE(advice.problem, QStringLiteral("коэффициент прибора для диапазона 15В не больше нуля"));
        QCOMPARE(advice::rangeStep(state, 1), QStringLiteral("шаг ?"));
    }

    void endTimeAndCoefficient_data()
    {
        QTest::addColumn<bool>("coefficient");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("problem");
        QTest::newRow("a tenth of a second") << false << "0,1" << 0 << QString();
        QTest::newRow("less than a tenth") << false << "0,05" << 0 << "меньше 0,1 с";
        QTest::newRow("zero hours") << false << "0" << 2 << "ноль не допускается";
        QTest::newRow("past the clock's span") << false << "600" << 6 << "больше 570 лет";
        QTest::newRow("no unit: anything goes") << false << "abc" << -1 << QString();
        QTest::newRow("coefficient 1000") << true << "1000" << 0 << QString();
        QTest::newRow("coefficient 1000,5") << true << "1000,5" << 0 << QStringLiteral("больше 1\u00A0000");
        QTest::newRow("coefficient 0,99") << true << "0,99" << 0 << "меньше 1";
        QTest::newRow("coefficient zero") << true << "0" << 0 << "ноль не допускается";
        QTest::newRow("coefficient with a point")
            << true << "625.5" << 0 << "десятичный разделитель здесь «,», а не «.»";
    }
    void endTimeAndCoefficient()
    {
        QFETCH(bool, coefficient);
        QFETCH(QString, typed);
        QFETCH(int, unit);
        QFETCH(QString, problem);
        const FieldAdvice advice = coefficient ? advice::coefficient(typed) : advice::endTime(typed, unit);
        QCOMPARE(advice.problem, problem);
        QCOMPARE(advice.problem.isEmpty(),
            coefficient ? task::checkCoefficient(typed).valid : task::endTimeTicks(typed, unit).valid);
        QVERIFY(!advice.allowed.isEmpty());
    }

    // One ADC step on the range by the instrument's coefficient.
    void rangeStep_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<QString>("step");
        QTest::newRow("3В") << 0 << "шаг 1,6 мВ";
        QTest::newRow("15В") << 1 << "шаг 8 мВ";
        QTest::newRow("75В") << 2 << "шаг 40 мВ";
        QTest::newRow("370В") << 3 << "шаг 0,2 В";
    }
    void rangeStep()
    {
        QFETCH(int, range);
        QFETCH(QString, step);
        const StationState state;
        QCOMPARE(advice::rangeStep(state, range), step);
        QVERIFY(
            advice::rangeStepTooltip(state, range).startsWith(QStringLiteral("Диапазон ") + QTest::currentDataTag()));
    }

    void startAtOrAboveEndVoltage_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("measured");
        QTest::addColumn<bool>("asked");
        QTest::newRow("13 V on 12,6 V") << "13" << true << true;
        QTest::newRow("the same") << "12,6" << true << true;
        QTest::newRow("below") << "10,5" << true << false;
        // Nothing measured: nothing known to warn about.
        QTest::newRow("the switch open") << "13" << false << false;
    }
    void startAtOrAboveEndVoltage()
    {
        QFETCH(QString, end);
        QFETCH(bool, measured);
        QFETCH(bool, asked);
        StationState state;
        state.linkAlive = 1;
        state.measuringSwitchOn = measured;
        state.inputVoltsAverage = 12.6f;
        const std::optional<QString> question = question::startAtOrAboveEndVoltage(state, end);
        QCOMPARE(bool(question), asked);
        if (question)
            QVERIFY(question->startsWith(QStringLiteral("Конечное напряжение ") + end +
                QStringLiteral(" В не ниже напряжения Объекта сейчас, 12,6 В")));
    }

    void coefficientChange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("by"); // empty: not asked
        QTest::newRow("4 % less") << "600" << QString();
        QTest::newRow("5 % more") << "656,25" << QString();
        QTest::newRow("12 % more") << "700"
                                   << "на 12 % больше";
        QTest::newRow("1 ADC unit a volt") << "1"
                                           << "на 99,8 % меньше";
        QTest::newRow("no coefficient at all") << "0" << QString();
    }
    void coefficientChange()
    {
        QFETCH(QString, typed);
        QFETCH(QString, by);
        const StationState state; // 625 without divider
        const std::optional<QString> question = question::coefficientChange(state, 0, typed);
        QCOMPARE(bool(question), !by.isEmpty());
        if (question) {
            QVERIFY2(question->contains(QStringLiteral("В приборе сейчас 625 ед. АЦП/В: новый ") + by),
                qPrintable(*question));
            QVERIFY(question->startsWith(QStringLiteral("Задать коэффициент без делителя ") + typed));
        }
    }

    void stopSaysWhatWouldBeLost()
    {
        StationState state;
        QCOMPARE(question::stopTest(state, QStringLiteral("АКБ-3"), false).section(u'\n', 0, 0),
            QStringLiteral("Прекратить тест Объекта «АКБ-3»?"));
        state.eepromRecordCount = 12;
        QVERIFY(!question::stopTest(state, QStringLiteral("АКБ-3"), false).contains(QStringLiteral("потеряны")));
        QVERIFY(question::stopTest(state, QString(), true)
                    .contains(QStringLiteral("измерения в памяти прибора (12) будут потеряны")));
        QVERIFY(question::stopTest(state, QString(), true).startsWith(QStringLiteral("Прекратить тест?")));
    }
};

QTEST_GUILESS_MAIN(FieldAdviceTest)
#include "tst_field_advice.moc"
