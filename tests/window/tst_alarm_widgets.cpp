#include "window/AlarmBanner.h"
#include "window/AlarmListPanel.h"
#include "window/DesktopNotifier.h"

#include "alarms/AlarmCheckLoop.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

const QDateTime Epoch = QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);

QColor colour(const QWidget &widget, QPalette::ColorRole role)
{
    return widget.palette().color(QPalette::Active, role);
}

// A station whose snapshot the test sets, with its alarms on a banner and a list
// wired the way the window wires them.
struct AlarmedWindow {
    AlarmedWindow() : service({}, [this] { return snapshot; })
    {
        snapshot.linkAlive = true;
        snapshot.instrumentHeard = true;
        snapshot.testRunning = true;
        service.setClock([this] { return AlarmTime{now, Epoch.addMSecs(now)}; });
        window.resize(613, 564);
        banner = new AlarmBanner(&window);
        list = new AlarmListPanel(&window);
        list->setGeometry(6, 24, 600, 170);
        QObject::connect(&service, &AlarmCheckLoop::entriesChanged, banner, &AlarmBanner::setAlarms);
        QObject::connect(&service, &AlarmCheckLoop::entriesChanged, list, &AlarmListPanel::setAlarms);
        QObject::connect(list, &AlarmListPanel::acknowledgeRequested, &service, &AlarmCheckLoop::acknowledge);
        QObject::connect(list, &AlarmListPanel::acknowledgeAllRequested, &service, &AlarmCheckLoop::acknowledgeAll);
        window.show();
    }

    void check(qint64 advanceMs = 1000)
    {
        now += advanceMs;
        service.checkNow();
    }

    // The acknowledge button on the alarm's row; none once it is acknowledged.
    QPushButton *button(AlarmKind kind) const
    {
        const QString name = QStringLiteral("AlarmAcknowledge_") + alarmKindName(kind);
        for (int row = 0; row < rows()->topLevelItemCount(); ++row) {
            auto *found = qobject_cast<QPushButton *>(rows()->itemWidget(rows()->topLevelItem(row), 4));
            if (found && found->objectName() == name)
                return found;
        }
        return nullptr;
    }
    QTreeWidget *rows() const { return list->findChild<QTreeWidget *>(QStringLiteral("AlarmList")); }

    StationSnapshot snapshot;
    qint64 now = 0;
    AlarmCheckLoop service;
    QWidget window;
    AlarmBanner *banner = nullptr;
    AlarmListPanel *list = nullptr;
};

} // namespace

class AlarmWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void bannerShowsWhatWaits()
    {
        AlarmedWindow station;
        station.check();
        QVERIFY(!station.banner->isVisible());

        station.snapshot.memoryOverflow = true;
        station.check();
        QVERIFY(station.banner->isVisible());
        QVERIFY(station.banner->autoFillBackground());
        QCOMPARE(colour(*station.banner, QPalette::Window), QColor(255, 0, 0));
        QCOMPARE(colour(*station.banner, QPalette::WindowText), QColor(255, 255, 255));
        QCOMPARE(station.banner->text(), QStringLiteral("Переполнение памяти записей прибора"));

        station.service.acknowledge(AlarmKind::MemoryOverflow);
        QVERIFY(station.banner->isVisible());
        QVERIFY(!station.banner->autoFillBackground());
        QCOMPARE(colour(*station.banner, QPalette::WindowText), QColor(255, 0, 0));

        station.snapshot.memoryOverflow = false;
        station.snapshot.testRunning = false;
        station.check();
        QCOMPARE(station.banner->view().look, AlarmBannerView::Look::GoodNews);
        QCOMPARE(colour(*station.banner, QPalette::Window), QColor(0, 128, 0));
        QCOMPARE(station.banner->text(), QStringLiteral("Тест завершён прибором"));

        station.service.acknowledgeAll();
        QVERIFY(!station.banner->isVisible());
    }

    // Cut at a word, never inside one ("…(о…"), the count of the others kept whole;
    // the tooltip holds the whole text.
    void longTextIsCutOnTheBannerAndWholeInItsHint()
    {
        AlarmBanner banner;
        banner.resize(240, AlarmBanner::Height);
        const QString text = QStringLiteral("Нет новых измерений дольше 2 мин (период измерения 1 мин)");
        const AlarmEntry waiting{AlarmKind::NoMeasurement, AlarmStatus::Active, text, Epoch, {}, {}, 1, {}};
        const AlarmEntry other{
            AlarmKind::MemoryNearlyFull, AlarmStatus::Acknowledged, QStringLiteral("Память"), Epoch, {}, {}, 1, {}};
        banner.setAlarms({waiting, other});
        const QString shown = banner.text();
        QVERIFY2(shown.endsWith(QStringLiteral("… (+1)")), qPrintable(shown));
        const QString kept = shown.chopped(QStringLiteral("… (+1)").size());
        QVERIFY(text.startsWith(kept + u' '));
        QVERIFY(!kept.endsWith(u'(') && !kept.endsWith(u' '));
        QVERIFY(banner.fontMetrics().horizontalAdvance(shown) <= banner.contentsRect().width());
        QVERIFY(banner.toolTip().startsWith(text + QStringLiteral(" (+1)")));
    }

    // A results file that does not save shows at once, before its alarm, with the
    // file and the reason in the tooltip; a waiting fault still comes first.
    void noticeBeforeItsAlarm()
    {
        AlarmBanner banner;
        banner.resize(360, AlarmBanner::Height);
        banner.setNotice(BannerNotice{QStringLiteral("Результаты не сохраняются, в приборе ждут: 12"),
            QStringLiteral("Файл: /data/r.txt\nПричина: No space left on device")});
        QVERIFY(!banner.isHidden());
        QCOMPARE(banner.text(), QStringLiteral("Результаты не сохраняются, в приборе ждут: 12"));
        QVERIFY(banner.toolTip().contains(QStringLiteral("Причина: No space left on device")));
        QCOMPARE(colour(banner, QPalette::Window), QColor(255, 0, 0));
        banner.setAlarms({AlarmEntry{
            AlarmKind::LinkLost, AlarmStatus::Active, QStringLiteral("Нет связи с прибором"), Epoch, {}, {}, 1, {}}});
        QCOMPARE(banner.text(), QStringLiteral("Нет связи с прибором (+1)"));
        banner.setNotice(std::nullopt);
        QCOMPARE(banner.text(), QStringLiteral("Нет связи с прибором"));
    }

    void clickOnTheBannerAsksForTheList()
    {
        AlarmedWindow station;
        station.snapshot.memoryNearlyFull = true;
        station.check();
        int clicks = 0;
        connect(station.banner, &AlarmBanner::clicked, this, [&] { ++clicks; });
        QTest::mouseClick(station.banner, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    // One click on a row's button acknowledges that alarm and no other.
    void listAcknowledgesWithOneClick()
    {
        AlarmedWindow station;
        QVERIFY(!station.list->findChild<QWidget *>(QStringLiteral("AlarmListEmpty"))->isHidden());
        station.snapshot.memoryNearlyFull = true;
        station.snapshot.verdict = Verdict::Fail;
        station.snapshot.verdictFinal = true;
        station.check();
        // The fault, the final БРАК, and the news that the verdict is final.
        QCOMPARE(station.rows()->topLevelItemCount(), 3);
        QCOMPARE(station.rows()->topLevelItem(2)->foreground(0).color(), QColor(0, 128, 0));
        QVERIFY(station.list->findChild<QWidget *>(QStringLiteral("AlarmListEmpty"))->isHidden());
        const QTreeWidgetItem *first = station.rows()->topLevelItem(0);
        QCOMPARE(first->text(0), QStringLiteral("Память записей прибора заполнена более чем на 80 %"));
        QVERIFY(!first->text(1).isEmpty());
        QVERIFY(first->text(2).isEmpty());
        QCOMPARE(first->foreground(0).color(), QColor(255, 0, 0));

        QTest::mouseClick(station.button(AlarmKind::VerdictReject), Qt::LeftButton);
        QCOMPARE(station.service.monitor().entry(AlarmKind::VerdictReject)->status, AlarmStatus::Acknowledged);
        QCOMPARE(station.service.monitor().entry(AlarmKind::MemoryNearlyFull)->status, AlarmStatus::Active);
        QVERIFY(!station.button(AlarmKind::VerdictReject));
        // Acknowledged, it goes after what still waits.
        QVERIFY(!station.rows()->topLevelItem(2)->text(2).isEmpty());

        // Gone before anyone came: the row stays, with its end, until acknowledged,
        // after the news.
        station.snapshot.memoryNearlyFull = false;
        station.check();
        QCOMPARE(station.rows()->topLevelItem(1)->text(0),
            QStringLiteral("Память записей прибора заполнена более чем на 80 %"));
        QVERIFY(!station.rows()->topLevelItem(1)->text(3).isEmpty());
        auto *all = station.list->findChild<QPushButton *>(QStringLiteral("AlarmAcknowledgeAll"));
        QVERIFY(all->isEnabled());
        QTest::mouseClick(all, Qt::LeftButton);
        QCOMPARE(station.rows()->topLevelItemCount(), 2); // the verdict's two, acknowledged, still holding
        QVERIFY(!all->isEnabled());
    }

    // Every kind at once, each text whole (a long one wraps in its row); the corner
    // grip makes the list larger.
    void listShowsWholeTextsAndGrows()
    {
        AlarmListPanel list;
        list.show();
        // Each kind's longest text as the monitor words it.
        const QStringList texts{QStringLiteral("Нет связи с прибором дольше 10 мин"),
            QStringLiteral("Нет новых измерений дольше 2 ч (период измерения 1 ч)"),
            QStringLiteral("Файл результатов не сохраняется дольше 5 мин; измерений в памяти прибора: 412"),
            QStringLiteral("Переполнение памяти записей и буфера прибора"),
            QStringLiteral("Память записей прибора заполнена более чем на 80 %"),
            QStringLiteral("Окончательный вердикт: БРАК (k = 12,3 мВ/сут при пределе 5,0 мВ/сут)"),
            QStringLiteral("Тест завершён, пока станция не работала")};
        QList<AlarmEntry> all;
        for (AlarmKind kind : AllAlarmKinds)
            all << AlarmEntry{
                kind, AlarmStatus::Active, texts.value(alarmIndex(kind), texts.last()), Epoch, {}, {}, 1, {}};
        list.setAlarms(all);
        auto *rows = list.findChild<QTreeWidget *>(QStringLiteral("AlarmList"));
        QCOMPARE(rows->topLevelItemCount(), AlarmKindCount);
        QTRY_VERIFY(
            rows->visualItemRect(rows->topLevelItem(AlarmKindCount - 1)).bottom() <= rows->viewport()->height());
        bool anyWrapped = false;
        for (int row = 0; row < AlarmKindCount; ++row) {
            const QTreeWidgetItem *item = rows->topLevelItem(row);
            // Taller than one line where the column cannot hold the text on one.
            if (rows->fontMetrics().horizontalAdvance(item->text(0)) > rows->columnWidth(0)) {
                anyWrapped = true;
                QVERIFY(rows->visualItemRect(item).height() >= 2 * rows->fontMetrics().lineSpacing());
            }
        }
        QVERIFY(anyWrapped);
        auto *grip = list.findChild<QWidget *>(QStringLiteral("AlarmListGrip"));
        QVERIFY(grip && grip->isVisible());
        const QSize before = list.size();
        const QPoint from = grip->rect().center();
        QTest::mousePress(grip, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, from + QPoint(60, 80), grip->mapToGlobal(from + QPoint(60, 80)),
            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grip, &move);
        QTest::mouseRelease(grip, Qt::LeftButton, {}, from + QPoint(60, 80));
        QTRY_VERIFY(list.width() > before.width() && list.height() > before.height());
    }

    void listPopsUpInsideTheWindow()
    {
        AlarmedWindow station;
        auto *popup = new AlarmListPanel;
        popup->setAttribute(Qt::WA_DeleteOnClose);
        station.banner->setGeometry(250, 2, 360, AlarmBanner::Height);
        popup->popUpBelow(station.banner);
        QVERIFY(popup->isVisible());
        QVERIFY(popup->windowFlags().testFlag(Qt::Popup));
        const QRect window(station.window.mapToGlobal(QPoint(0, 0)), station.window.size());
        QVERIFY(window.contains(popup->geometry()));
        QCOMPARE(popup->geometry().y(), station.banner->mapToGlobal(QPoint(0, 0)).y() + AlarmBanner::Height + 1);
        popup->close();
    }

    // Offscreen there is no desktop to tell, and nothing may fail for it.
    void desktopNotifierStaysQuietOffscreen()
    {
        DesktopNotifier notifier;
        QCOMPARE(notifier.channel(), DesktopNotifier::Channel::None);
        AlarmEvent event;
        notifier.notify(event);
        notifier.setAlarmsWaiting(true);
    }
};

QTEST_MAIN(AlarmWidgetsTest)
#include "tst_alarm_widgets.moc"
