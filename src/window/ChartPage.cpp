#include "ChartPage.h"

#include "ChartWindow.h"
#include "ColourSwatch.h"
#include "Controls.h"
#include "SelfDischargeChart.h"
#include "StartStopRow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <iterator>

using namespace controls;

ChartPage::ChartPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet3"));
    QGroupBox *charts = group(this, "GroupBox28", tr(" Графики заряда/разряда Объекта "), QRect(4, -1, 599, 450));
    const QRect chartPlace(5, 13, 590, 432);
    m_chart = named(new SelfDischargeChart(charts), "ChartCHDCH", chartPlace);
    // In the group's title row, right of its title.
    auto *ownWindow = named(new QToolButton(charts), "ButtonChartWindow", QRect(430, 0, 165, 14));
    ownWindow->setText(tr("Открыть в отдельном окне"));
    ownWindow->setAutoRaise(true);
    ownWindow->setToolTip(tr("Тот же график в окне, которое можно растянуть на весь экран"));
    m_inWindow = named(new QLabel(tr("График открыт в отдельном окне"), charts), "LabelChartInWindow", chartPlace);
    m_inWindow->setAlignment(Qt::AlignCenter);
    m_inWindow->hide();
    m_window = new ChartWindow(*m_chart, *charts, chartPlace, this);
    connect(ownWindow, &QToolButton::clicked, this, &ChartPage::openChartWindow);
    connect(m_window, &ChartWindow::chartMoved, m_inWindow, &QLabel::setVisible);

    QGroupBox *startStop = group(this, "GroupBox19", tr(" Управление "), QRect(4, 449, 257, 59));
    m_startStop = new StartStopRow(startStop,
        {"Label207", {8, 15}, "LabelTEST2", 110, "ButtonSTART2", QRect(8, 30, 117, 24), "ButtonSTOP2",
            QRect(132, 30, 117, 24)});

    QGroupBox *options = group(this, "GroupBox29", tr(" График "), QRect(267, 449, 336, 59));
    m_points = named(new QCheckBox(tr("Точки"), options), "CheckBoxChartCHDCHPoins", QRect(8, 14, 60, 17));
    m_compare = button(options, "ButtonChartCompare", tr("Сравнить..."), QRect(182, 10, 80, 21));
    m_compare->setToolTip(tr("Наложить на график другие тесты (файлы результатов) кривыми своих цветов,\n"
                             "каждую от её первого измерения"));
    m_clearComparison = button(options, "ButtonChartCompareClear", QStringLiteral("×"), QRect(264, 10, 21, 21));
    m_clearComparison->setToolTip(tr("Убрать кривые сравнения"));
    m_clearComparison->setEnabled(false);
    m_changeFromStart =
        named(new QCheckBox(QStringLiteral("ΔU"), options), "CheckBoxChartChangeFromStart", QRect(291, 12, 42, 17));
    m_changeFromStart->setToolTip(tr("Каждая кривая как изменение напряжения от её начала, мВ"));
    auto *savePicture =
        button(options, "ButtonSaveChartCHDCHPct", tr("Сохранить как картинку..."), QRect(8, 32, 160, 23));
    const auto swatch = [options](const char *name, int x, const QString &hint) {
        auto *result = named(new ColourSwatch(options), name, QRect(x, 34, ColourSwatch::Side, ColourSwatch::Side));
        result->setToolTip(hint);
        return result;
    };
    QLabel *curveLabel = label(options, "Label234", QStringLiteral("U:"), 182, 36);
    m_curveColour = swatch("PanelColorLineSeriesCHDCHU", 197, QString());
    QLabel *backgroundLabel = label(options, "Label230", tr("Фон:"), 222, 36);
    m_backgroundColour = swatch("PanelColor_ChartBackGround", 250, tr("Выбор цвета фона области построения графиков"));
    QLabel *gridLabel = label(options, "Label233", tr("Сетка:"), 274, 36);
    m_gridColour =
        swatch("PanelColor_ChartGrid", 312, tr("Выбор цвета координатной сетки области построения графиков"));
    // A translation longer than its place: the row goes right to left from the group's
    // edge, each label before its swatch, and the picture button gives up the room.
    const std::pair<QLabel *, ColourSwatch *> row[] = {
        {curveLabel, m_curveColour}, {backgroundLabel, m_backgroundColour}, {gridLabel, m_gridColour}};
    bool overlaps = false;
    for (const auto &[text, panel] : row)
        overlaps = overlaps || text->x() + text->sizeHint().width() > panel->x();
    if (overlaps) {
        int right = options->width() - 4;
        for (auto it = std::rbegin(row); it != std::rend(row); ++it) {
            auto [text, panel] = *it;
            panel->move(right - ColourSwatch::Side, panel->y());
            const int width = text->sizeHint().width();
            text->setGeometry(panel->x() - 2 - width, text->y(), width, text->height());
            right = text->x() - 6;
        }
        savePicture->resize(std::min(savePicture->width(), right - savePicture->x()), savePicture->height());
    }

    connect(m_startStop, &StartStopRow::startRequested, this, &ChartPage::startRequested);
    connect(m_startStop, &StartStopRow::stopRequested, this, &ChartPage::stopRequested);
    connect(m_points, &QCheckBox::clicked, this, &ChartPage::pointsClicked);
    connect(savePicture, &QPushButton::clicked, this, &ChartPage::savePictureRequested);
    connect(m_compare, &QPushButton::clicked, this, &ChartPage::compareRequested);
    connect(m_clearComparison, &QPushButton::clicked, m_chart, &SelfDischargeChart::clearReferences);
    connect(m_chart, &SelfDischargeChart::referencesChanged, m_clearComparison,
        [this](int count) { m_clearComparison->setEnabled(count > 0); });
    connect(m_changeFromStart, &QCheckBox::toggled, m_chart, [this](bool on) {
        m_chart->setVoltageView(on ? chart::VoltageView::ChangeFromStart : chart::VoltageView::Volts);
    });
    const std::pair<ColourSwatch *, chart::ColourPanel> swatches[] = {
        {m_curveColour, chart::ColourPanel::Line},
        {m_backgroundColour, chart::ColourPanel::Background},
        {m_gridColour, chart::ColourPanel::Grid},
    };
    for (const auto &[shown, panel] : swatches)
        connect(shown, &ColourSwatch::clicked, this, [this, panel = panel] { emit colourClicked(panel); });
}

bool ChartPage::pointsShown() const
{
    return m_points->isChecked();
}

void ChartPage::setPointsShown(bool shown)
{
    m_points->setChecked(shown);
}

void ChartPage::openChartWindow()
{
    m_window->open();
}

void ChartPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_window->holdsChart())
        m_chart->setFocus(Qt::OtherFocusReason);
}

void ChartPage::setComparisonBusy(bool busy)
{
    m_compare->setEnabled(!busy);
}

void ChartPage::showPanel(const ChartPageView &view, const StartStopView &startStop)
{
    const auto &[appearance] = view;
    m_chart->applyAppearance(appearance);
    m_curveColour->setColour(appearance.lineColourPanel);
    m_backgroundColour->setColour(appearance.backColourPanel);
    m_gridColour->setColour(appearance.gridColourPanel);
    m_startStop->show(startStop);
}
