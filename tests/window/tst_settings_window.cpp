#include "station/SettingsBinFile.h"
#include "window/StationWindow.h"

#include "base/TextFile.h"
#include "link/StationState.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The results file named in line 11 exists, so loading it brings no message.
QStringList everyValueChanged(const QString &resultsFile)
{
    return {
        "192.168.1.20",
        "1",
        "3",
        "12345,6789",
        "1.5",
        "4",
        "1",
        "16777215",
        "1193046",
        "255",
        resultsFile,
        "2",
        "625",
        "125,5",
        "25",
        "5",
        "Аккумулятор №3 с очень длинным названием, длиннее восьмидесяти знаков, как он есть в файле",
    };
}

} // namespace

// The settings as the window takes them from the file and gives them back.
class SettingsWindowTest : public QObject {
    Q_OBJECT

    WindowFixture m_window;

    QString settingsPath() const { return m_window.filePath("Settings.bin"); }
    QString resultsPath() const { return m_window.filePath("элемент 7.txt"); }
    void writeSettings(const QStringList &lines) { QVERIFY(m_window.writeSettings(lines)); }

private slots:
    void init()
    {
        QVERIFY(m_window.begin());
        QVERIFY(textfile::writeLines(resultsPath(), {}));
    }
    void cleanup() { m_window.end(); }

    void everyLineReachesItsControlAndComesBack()
    {
        const QStringList everyLine = everyValueChanged(resultsPath());
        writeSettings(everyLine);
        StationWindow &window = m_window.open();
        const StationState &state = m_window.state;
        const FakePrompts &prompts = m_window.prompts;
        QVERIFY(prompts.messages.isEmpty());

        QCOMPARE(window.findChild<QLineEdit *>("Edit_Server_IP")->text(), QString("192.168.1.20"));
        QVERIFY(window.findChild<QCheckBox *>("CheckBoxAutoConnect")->isChecked());
        QCOMPARE(window.findChild<QComboBox *>("ComboBoxURange")->currentText(), QString("370В"));
        // Loaded whole, past the five characters the operator may type.
        QCOMPARE(window.findChild<QLineEdit *>("EditDCHSelfEndU")->text(), QString("12345,6789"));
        QCOMPARE(window.findChild<QComboBox *>("ComboBoxDCHSelfEndT")->currentText(), QString("нед"));
        QVERIFY(window.findChild<QCheckBox *>("CheckBoxChartCHDCHPoins")->isChecked());
        QCOMPARE(state.chartBackColour, 0xFFFFFFu);
        QCOMPARE(state.chartGridColour, 0x123456u);
        QCOMPARE(state.chartLineColour, 0xFFu);
        QCOMPARE(state.resultsFileName, resultsPath());
        QCOMPARE(window.findChild<QTabWidget *>("PageControl")->currentIndex(), 2);
        QCOMPARE(window.findChild<QLineEdit *>("Edit_UScale5")->text(), QString("125,5"));
        QCOMPARE(window.findChild<QLineEdit *>("EditOBJName")->text(), everyLine.last());
        QCOMPARE(window.workingDirectory(), QDir::toNativeSeparators(m_window.path()));

        QVERIFY(QFile::remove(settingsPath()));
        window.saveSettings();
        QCOMPARE(textfile::readLines(settingsPath()), everyLine);
    }

    // A field holds at most 32767 characters unless told otherwise; a settings line
    // is kept whole, whatever its length (typing keeps its limits: tst_mainwindow).
    void longLinesComeBackWhole_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("field");
        QTest::newRow("address") << 0 << "Edit_Server_IP";
        QTest::newRow("end voltage") << 3 << "EditDCHSelfEndU";
        QTest::newRow("coefficient 1:125") << 15 << "Edit_UScale125";
        QTest::newRow("Object name") << 16 << "EditOBJName";
    }
    void longLinesComeBackWhole()
    {
        QFETCH(int, line);
        QFETCH(QString, field);
        QStringList lines = everyValueChanged(resultsPath());
        lines[line] = QString(40000, u'Ж') + QStringLiteral("конец");
        writeSettings(lines);
        StationWindow &window = m_window.open();
        const FakePrompts &prompts = m_window.prompts;
        QVERIFY(prompts.messages.isEmpty());
        auto *edit = window.findChild<QLineEdit *>(field);
        QCOMPARE(edit->text(), lines[line]);

        QVERIFY(QFile::remove(settingsPath()));
        window.saveSettings();
        QCOMPARE(textfile::readLines(settingsPath()), lines);
    }

    void indexesOutsideTheirListsSelectNothing()
    {
        QStringList lines = everyValueChanged(resultsPath());
        lines[2] = "4";
        lines[5] = "-1";
        lines[11] = "7";
        writeSettings(lines);
        StationWindow &window = m_window.open();
        const FakePrompts &prompts = m_window.prompts;
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(window.findChild<QComboBox *>("ComboBoxURange")->currentIndex(), -1);
        QCOMPARE(window.findChild<QComboBox *>("ComboBoxDCHSelfEndT")->currentIndex(), -1);
        // A page control always shows a page: the default one stays.
        QCOMPARE(window.findChild<QTabWidget *>("PageControl")->currentIndex(), 1);

        window.saveSettings();
        const auto saved = textfile::readLines(settingsPath());
        QVERIFY(saved);
        QCOMPARE(saved->value(2), QString("-1"));
        QCOMPARE(saved->value(5), QString("-1"));
        QCOMPARE(saved->value(11), QString("1"));
    }

    void readFailureReturnsEveryControlToItsDefault()
    {
        QStringList lines = everyValueChanged(resultsPath());
        lines[6] = "points"; // lines 1 to 6 would apply before this one
        writeSettings(lines);
        StationWindow &window = m_window.open();
        const StationState &state = m_window.state;
        const FakePrompts &prompts = m_window.prompts;
        QCOMPARE(prompts.messages, QStringList{SettingsBinFile::ReadFailedMessage});
        QCOMPARE(window.findChild<QLineEdit *>("Edit_Server_IP")->text(), QString());
        QVERIFY(!window.findChild<QCheckBox *>("CheckBoxAutoConnect")->isChecked());
        QCOMPARE(window.findChild<QComboBox *>("ComboBoxURange")->currentIndex(), 0);
        QCOMPARE(window.findChild<QLineEdit *>("EditDCHSelfEndU")->text(), QString("1"));
        QCOMPARE(state.chartGridColour, 0x808080u);
        QCOMPARE(textfile::readLines(settingsPath()),
            QStringList({"", "0", "0", "1", "1", "2", "0", "0", "8421504", "65280", "", "1", "1", "1", "1", "1", ""}));
    }

    void writtenToTheStartUpDirectoryAfterTheCurrentOneChanged()
    {
        StationWindow &window = m_window.open();
        QTemporaryDir elsewhere;
        QVERIFY(QDir::setCurrent(elsewhere.path()));

        window.findChild<QLineEdit *>("EditOBJName")->setText("Элемент 1");
        window.show();
        QVERIFY(window.close());
        QVERIFY(!QFile::exists(elsewhere.filePath("Settings.bin")));
        const auto lines = textfile::readLines(settingsPath());
        QVERIFY(lines);
        QCOMPARE(lines->value(16), QString("Элемент 1"));
    }
};

QTEST_MAIN(SettingsWindowTest)
#include "tst_settings_window.moc"
