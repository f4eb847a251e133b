/*
 * Tests the panel applier on a bare window whose controls carry the object names it looks for. A
 * view is written to the controls by name, the operator's fields are read back into PanelInputs,
 * and refresh() joins the two: it reads the window, works out the view for a StationState and
 * shows it. The window itself holds the mode and the typed texts between passes, so a changed
 * field takes effect only at the next refresh(). Each test has a window of its own.
 */
#include "link/StationState.h"
#include "shell/window/MakerMarkOrnament.h"
#include "shell/window/PanelApplier.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace panelcolour;

namespace {

// The named controls the panel touches, laid out roughly, in a window of their own.
class PanelWindow : public QWidget {
public:
    PanelWindow()
    {
        resize(613, 564);
        // The common parent makes the two radio buttons exclusive: checking one clears the other.
        // The manual mode test depends on it.
        auto *group = new QGroupBox(this);
        for (const char *name : {"LabelIP", "LabelModeState", "LabelTEST1", "Label_KU", "LabelSelfRezFile"})
            label(name);
        for (const char *name : {"Edit_Server_IP", "EditPASSWORD", "Edit_UScale", "Edit_UScale5", "Edit_UScale25",
                 "Edit_UScale125", "EditDCHSelfEndU", "EditDCHSelfEndT", "EditOBJName"})
            edit(name);
        for (const char *name : {"ButtonKU_On", "Button_UScale5", "ButtonSTART1", "BConnect"})
            button(name);
        automatic = new QRadioButton(group);
        automatic->setObjectName(QStringLiteral("RadioB_AUTO"));
        automatic->setChecked(true);
        manual = new QRadioButton(group);
        manual->setObjectName(QStringLiteral("RadioB_HAND"));
        // Starts disabled, so finding it enabled after a pass proves that the pass did it.
        manual->setEnabled(false);
        autoConnect = new QCheckBox(this);
        autoConnect->setObjectName(QStringLiteral("CheckBoxAutoConnect"));
        // The order of the entries matters, since the tests select by index: 2 is "75В" here and 4
        // is "нед" in the next list.
        range = combo("ComboBoxURange", {"3В", "15В", "75В", "370В"});
        unit = combo("ComboBoxDCHSelfEndT", {"с", "мин", "ч", "сут", "нед", "мес", "лет"});
        bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("ProgressBarEEKp"));
        mark = new QLabel(QStringLiteral("T"), this);
        mark->setObjectName(QStringLiteral("Label_Tevra_1"));
        // The ornament test measures its offsets from this corner, and the points right of and
        // below the label still have to fit in the 613 by 564 window.
        mark->setGeometry(520, 543, 18, 13);
    }

    // Gives null when the name or the class does not match, and callers use the result unchecked,
    // so ask only for controls made in the constructor.
    template<typename Control = QWidget> Control *named(const char *name)
    {
        return findChild<Control *>(QString::fromLatin1(name));
    }

    // Shortcuts for the tests; the controls belong to their Qt parents and are deleted with the
    // window.
    QRadioButton *automatic = nullptr;
    QRadioButton *manual = nullptr;
    QCheckBox *autoConnect = nullptr;
    QComboBox *range = nullptr;
    QComboBox *unit = nullptr;
    QProgressBar *bar = nullptr;
    QLabel *mark = nullptr;

private:
    // The pointer can be dropped at once: the window owns the new control, and from then on it is
    // found by name.
    void label(const char *name) { (new QLabel(this))->setObjectName(QString::fromLatin1(name)); }
    void edit(const char *name) { (new QLineEdit(this))->setObjectName(QString::fromLatin1(name)); }
    void button(const char *name) { (new QPushButton(this))->setObjectName(QString::fromLatin1(name)); }
    QComboBox *combo(const char *name, std::initializer_list<const char *> items)
    {
        auto *list = new QComboBox(this);
        list->setObjectName(QString::fromLatin1(name));
        // The entries hold Cyrillic text and have to be read as UTF-8; the object names are plain
        // ASCII, for which fromLatin1 is enough.
        for (const char *item : items)
            list->addItem(QString::fromUtf8(item));
        return list;
    }
};

QColor textColour(QWidget *control, QPalette::ColorRole role = QPalette::WindowText)
{
    return control->palette().color(QPalette::Active, role);
}

// Handed to refresh() as the password check. It compares the whole text, so a code with its last
// digit missing is refused, which ends manual mode in the test below.
bool accessCode(const QString &typed)
{
    return typed == QStringLiteral("8093");
}

} // namespace

class PanelApplierTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void appliesAView()
    {
        PanelWindow window;
        // Reversed beforehand, so the entry that enables it has something to change.
        window.named("ButtonKU_On")->setEnabled(false);
        PanelView view;
        view.caption = QStringLiteral("IP10.0.0.5 РЕГИСТРАТОР САМОРАЗРЯДА");
        view.labels.insert(QStringLiteral("LabelIP"), {QStringLiteral("Прибор  IP 10.0.0.5"), std::nullopt});
        view.labels.insert(QStringLiteral("Label_KU"), {QStringLiteral("ВКЛЮЧЕН"), Green});
        // No control has this name. The entry has to be passed over without stopping the others
        // from being applied.
        view.labels.insert(QStringLiteral("NoSuchLabel"), {QStringLiteral("x"), Red});
        view.fieldColours.insert(QStringLiteral("Edit_UScale5"), Red);
        view.enabled.insert(QStringLiteral("ButtonKU_On"), true);
        view.enabled.insert(QStringLiteral("BConnect"), false);
        view.eepromProgress = 50;

        applyPanelView(&window, view);
        QCOMPARE(window.windowTitle(), view.caption);
        QCOMPARE(window.named<QLabel>("LabelIP")->text(), QStringLiteral("Прибор  IP 10.0.0.5"));
        QCOMPARE(window.named<QLabel>("Label_KU")->text(), QStringLiteral("ВКЛЮЧЕН"));
        QCOMPARE(textColour(window.named("Label_KU")), QColor(0, 128, 0));
        QCOMPARE(textColour(window.named("Edit_UScale5"), QPalette::Text), QColor(255, 0, 0));
        QVERIFY(window.named("ButtonKU_On")->isEnabled());
        QVERIFY(!window.named("BConnect")->isEnabled());
        QCOMPARE(window.bar->value(), 50);
    }

    void labelKeepsItsColourWhenNoneIsGiven()
    {
        PanelWindow window;
        PanelApplier applier(&window);
        PanelView view;
        view.labels.insert(QStringLiteral("LabelTEST1"), {QStringLiteral("ВРУЧНУЮ"), Fuchsia});
        applier.apply(view);
        // Replaces the entry under the same key. The label was painted fuchsia by the first pass,
        // and without a new colour it has to keep it while the text changes.
        view.labels.insert(QStringLiteral("LabelTEST1"), {QStringLiteral("?"), std::nullopt});
        applier.apply(view);
        QCOMPARE(window.named<QLabel>("LabelTEST1")->text(), QStringLiteral("?"));
        QCOMPARE(textColour(window.named("LabelTEST1")), QColor(255, 0, 255));
    }

    void readsTheOperatorsFields()
    {
        PanelWindow window;
        window.named<QLineEdit>("Edit_Server_IP")->setText(QStringLiteral("10.0.0.5"));
        window.named<QLineEdit>("EditPASSWORD")->setText(QStringLiteral("8093"));
        window.named<QLineEdit>("Edit_UScale125")->setText(QStringLiteral("5"));
        window.named<QLineEdit>("EditDCHSelfEndU")->setText(QStringLiteral("1.5"));
        window.named<QLineEdit>("EditDCHSelfEndT")->setText(QStringLiteral("2"));
        window.named<QLineEdit>("EditOBJName")->setText(QStringLiteral("Cell"));
        // A label among the inputs: the mode is read back from what the window shows.
        window.named<QLabel>("LabelModeState")->setText(QStringLiteral("В РАБОТЕ"));
        window.autoConnect->setChecked(true);
        window.range->setCurrentIndex(2);
        window.unit->setCurrentIndex(4);

        // The applier is a temporary that has never applied a view, so all the values come from
        // the controls and not from an earlier pass.
        const PanelInputs in = PanelApplier(&window).readInputs();
        QCOMPARE(in.serverAddress, QStringLiteral("10.0.0.5"));
        QCOMPARE(in.password, QStringLiteral("8093"));
        // Index 3 is the field of the 1:125 divider, the last of the four coefficient edits.
        QCOMPARE(in.coefficientTexts[3], QStringLiteral("5"));
        QCOMPARE(in.endVoltageText, QStringLiteral("1.5"));
        QCOMPARE(in.endTimeText, QStringLiteral("2"));
        QCOMPARE(in.objectName, QStringLiteral("Cell"));
        QCOMPARE(in.modeLabel.text, QStringLiteral("В РАБОТЕ"));
        QVERIFY(in.autoConnect);
        QVERIFY(!in.manualSelected);
        QCOMPARE(in.rangeIndex, 2);
        QCOMPARE(in.endTimeUnitIndex, 4);
    }

    // A whole pass on a window: manual mode, then the code leaves the password field.
    void manualModeEndsOnTheWindow()
    {
        PanelWindow window;
        PanelApplier applier(&window);
        StationState state;
        // The state stays the same for all three passes; what changes between them is only what
        // the operator does to the controls.
        state.linkAlive = 1;
        auto *password = window.named<QLineEdit>("EditPASSWORD");
        password->setText(QStringLiteral("8093"));

        applier.refresh(state, accessCode, QString());
        QVERIFY(window.manual->isEnabled());
        // Possible for an operator only after the first pass, which enabled the button because the
        // code was right. Checking it clears the automatic button.
        window.manual->setChecked(true);
        // A coefficient of 0 is not accepted: its text turns red and its button stays disabled,
        // while manual mode still enables the other requests, such as ButtonKU_On.
        window.named<QLineEdit>("Edit_UScale5")->setText(QStringLiteral("0"));
        applier.refresh(state, accessCode, QString());
        QVERIFY(window.named("ButtonKU_On")->isEnabled());
        QVERIFY(!window.named("Button_UScale5")->isEnabled());
        QCOMPARE(textColour(window.named("Edit_UScale5"), QPalette::Text), QColor(255, 0, 0));
        QCOMPARE(window.named<QLabel>("LabelTEST1")->text(), QStringLiteral("ВРУЧНУЮ"));

        password->setText(QStringLiteral("809"));
        applier.refresh(state, accessCode, QStringLiteral("192.168.1.7"));
        // A single pass has to do it all: select automatic, disable manual and withdraw the
        // request button. The status below no longer reads "ВРУЧНУЮ", so the view has to be worked
        // out with the mode already changed back.
        QVERIFY(window.automatic->isChecked());
        QVERIFY(!window.manual->isChecked());
        QVERIFY(!window.manual->isEnabled());
        QVERIFY(!window.named("ButtonKU_On")->isEnabled());
        QCOMPARE(window.named<QLabel>("LabelTEST1")->text(), QStringLiteral("ОСТАНОВЛЕНО"));
    }

    void resultsPathFitsTheLabelsFont()
    {
        PanelWindow window;
        StationState state;
        state.resultsFileName =
            QStringLiteral("C:\\Documents and Settings\\operator\\measurements of the year\\cell-42.txt");
        PanelApplier(&window).refresh(state, accessCode, QString());
        auto *label = window.named<QLabel>("LabelSelfRezFile");
        // The drive and the file name survive; the folders between them give way to " ...".
        QCOMPARE(label->text(), QStringLiteral("C:\\ ...\\cell-42.txt"));
        // The limit is in pixels, so whether a text fits depends on the label's font and not on
        // its number of characters.
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= ResultsFileLabelWidth);
    }

    void ornamentIsPaintedWithTheWindow()
    {
        PanelWindow window;
        // Only the window is passed, so attach() has to find the mark by itself; the result tells
        // whether it did.
        QVERIFY(MakerMarkOrnament::attach(&window));
        window.mark->setText(QString()); // only the lines in black
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Reads one pixel of the grabbed window at an offset from the mark's present corner. With
        // the mark at (520, 543), the offset (-8, 13) is pixel (512, 556), left of the label and
        // just below its 13 rows, so lines outside the label are seen too.
        const auto blackAt = [&](int dx, int dy) {
            const QPoint mark = window.mark->pos();
            const QImage image = window.grab().toImage();
            return image.pixelColor(mark.x() + dx, mark.y() + dy) == QColor(Qt::black);
        };
        QVERIFY(blackAt(1, 3)); // first line's start
        QVERIFY(blackAt(40, 3)); // over the second part of the mark
        QVERIFY(!blackAt(54, 3)); // the last point is not painted
        QVERIFY(blackAt(19, 10));
        QVERIFY(blackAt(-1, 0));
        QVERIFY(blackAt(-8, 2));
        QVERIFY(blackAt(-8, 13));
        QVERIFY(blackAt(-6, 12));
        QVERIFY(!blackAt(10, 9)); // between the lines

        // Nothing is attached again after the move, yet the lines have to go along: (-1, 4) now
        // reads pixel (99, 104).
        window.mark->move(100, 100);
        QVERIFY(blackAt(30, 3));
        QVERIFY(blackAt(-1, 4));
    }
};

QTEST_MAIN(PanelApplierTest)
#include "tst_panel_applier.moc"
