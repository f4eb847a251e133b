#include "window/StationApplication.h"

#include "support/FakePrompts.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

namespace {

const QEvent::Type Fail = QEvent::Type(QEvent::User + 1);

// An event handler that lets an error escape.
class Failing : public QObject {
public:
    std::function<void()> raise;
    int handled = 0;
    bool event(QEvent *event) override
    {
        if (event->type() != Fail)
            return QObject::event(event);
        ++handled;
        raise();
        return true;
    }
};

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void title() { QCOMPARE(QCoreApplication::applicationName(), QString("Саморазряд")); }

    // Qt's own dialogs speak the window's language, whatever LANG says.
    void qtDialogsSpeakRussian()
    {
        auto *application = static_cast<StationApplication *>(QCoreApplication::instance());
        QVERIFY(application->useLanguage(QStringLiteral("ru")));
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QString("Отмена"));
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QCOMPARE(dialog.labelText(QFileDialog::Accept), QString("&Открыть"));
        application->useLanguage(QStringLiteral("en"));
        QDialogButtonBox english(QDialogButtonBox::Cancel);
        QCOMPARE(english.button(QDialogButtonBox::Cancel)->text(), QString("Cancel"));
    }

    void escapedErrorIsShownAndTheStationGoesOn_data()
    {
        QTest::addColumn<bool>("carriesText");
        QTest::addColumn<QString>("shown");
        QTest::newRow("error with a text") << true << "Can't change value while socket is active";
        QTest::newRow("anything else: empty text") << false << "";
    }
    void escapedErrorIsShownAndTheStationGoesOn()
    {
        QFETCH(bool, carriesText);
        QFETCH(QString, shown);
        auto *application = static_cast<StationApplication *>(QCoreApplication::instance());
        FakePrompts prompts;
        application->setErrorDisplay(&prompts);
        Failing failing;
        failing.raise = [carriesText] {
            if (carriesText)
                throw std::runtime_error("Can't change value while socket is active");
            throw 42;
        };

        QCoreApplication::postEvent(&failing, new QEvent(Fail));
        QTRY_COMPARE(prompts.errors, QStringList{shown});

        // The event loop carries on: timers and further events are still handled.
        bool ticked = false;
        QTimer::singleShot(10, [&ticked] { ticked = true; });
        QCoreApplication::postEvent(&failing, new QEvent(Fail));
        QTRY_VERIFY(ticked);
        QTRY_COMPARE(failing.handled, 2);
        QCOMPARE(prompts.errors.size(), 2);
        application->setErrorDisplay(nullptr);
    }
};

int main(int argc, char *argv[])
{
    StationApplication application(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow_application.moc"
