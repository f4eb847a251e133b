#include "station/StoreFeed.h"
#include "window/SettingsPage.h"
#include "window/StationWindow.h"

#include "link/StationState.h"
#include "store/StoreStatus.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(StoreStatus)

// The store's one small label on the page "Настройки".
class StoreLabelTest : public QObject {
    Q_OBJECT

    WindowFixture m_window;

    QLabel *storeLabel(StationWindow &window) { return window.findChild<QLabel *>(QStringLiteral("LabelStore")); }

private slots:
    void init() { QVERIFY(m_window.begin()); }
    void cleanup() { m_window.end(); }

    // A station started for the first time keeps its archive and gets its id.
    void firstStartWritesTheArchive()
    {
        StationWindow &window = m_window.open();
        QLabel *label = storeLabel(window);
        QVERIFY(label);
        QCOMPARE(label->parentWidget()->objectName(), QStringLiteral("GroupBoxTCP"));
        QTRY_COMPARE(label->text(), QStringLiteral("Архив: вкл."));
        QTRY_VERIFY(QFile::exists(m_window.filePath(QStringLiteral("archive.sqlite"))));
        const QSettings ini(m_window.filePath(QStringLiteral("Station.ini")), QSettings::IniFormat);
        QVERIFY(!QUuid::fromString(ini.value(QStringLiteral("station/id")).toString()).isNull());
    }

    void switchedOffInStationIni()
    {
        {
            QSettings ini(m_window.filePath(QStringLiteral("Station.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("store/archive"), false);
        }
        StationWindow &window = m_window.open();
        QCOMPARE(storeLabel(window)->text(), QStringLiteral("Архив: выкл."));
        QTest::qWait(200);
        QVERIFY(!QFile::exists(m_window.filePath(QStringLiteral("archive.sqlite"))));
    }

    // Refused at once, without a server: the label says so in red and the tooltip why.
    void refusedUrlShowsWhy()
    {
        {
            QSettings ini(m_window.filePath(QStringLiteral("Station.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("store/url"), QStringLiteral("postgresql://station:secret@db.lab/sd"));
        }
        StationWindow &window = m_window.open();
        QLabel *label = storeLabel(window);
        QTRY_COMPARE(label->text(), QStringLiteral("База: отказ"));
        QVERIFY2(label->toolTip().contains(QStringLiteral("pgpass")), qPrintable(label->toolTip()));
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(m_window.prompts.messages.filter(QStringLiteral("pgpass")).isEmpty()); // no box waits for anyone
    }

    // Every state reads whole in the label's room, right of the check box and inside the group.
    void everyStateFits_data()
    {
        using Archive = StoreStatus::Archive;
        using Database = StoreStatus::Database;
        QTest::addColumn<StoreStatus>("status");
        QTest::newRow("off") << StoreStatus{Archive::Off, Database::Off, 0, {}};
        QTest::newRow("archive") << StoreStatus{Archive::Writing, Database::Off, 0, {}};
        QTest::newRow("archive fails") << StoreStatus{Archive::Failing, Database::Connected, 0, QStringLiteral("x")};
        QTest::newRow("connecting") << StoreStatus{Archive::Writing, Database::Connecting, 0, {}};
        QTest::newRow("connected") << StoreStatus{Archive::Writing, Database::Connected, 0, {}};
        QTest::newRow("a week waits") << StoreStatus{Archive::Writing, Database::Unreachable, 99999, {}};
        QTest::newRow("unreachable") << StoreStatus{Archive::Writing, Database::Unreachable, 0, {}};
        QTest::newRow("refused") << StoreStatus{Archive::Writing, Database::Refused, 0, QStringLiteral("x")};
    }
    void everyStateFits()
    {
        QFETCH(StoreStatus, status);
        StationWindow &window = m_window.open();
        QLabel *label = storeLabel(window);
        const QString text = storeLabelText(status);
        window.settingsPage().showStoreState(text, QString(), false);
        QCOMPARE(label->text(), text);
        QVERIFY2(label->fontMetrics().horizontalAdvance(text) <= label->width(), qPrintable(text));
        QVERIFY(label->geometry().right() <= label->parentWidget()->contentsRect().right());
        auto *autoConnect = window.findChild<QWidget *>(QStringLiteral("CheckBoxAutoConnect"));
        const int checkBoxTextEnd = autoConnect->x() + autoConnect->sizeHint().width();
        QVERIFY2(label->x() + label->width() - label->fontMetrics().horizontalAdvance(text) > checkBoxTextEnd,
            qPrintable(text));
    }
};

QTEST_MAIN(StoreLabelTest)
#include "tst_store_label.moc"
