#include "chart/ChartAppearance.h"
#include "link/StationState.h"
#include "window/ChartPicture.h"
#include "window/SelfDischargeChart.h"

#include "support/FakePrompts.h"
#include "support/FileNodes.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

bool holdsColour(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

const chartpicture::Caption caption{
    QStringLiteral("АКБ-12"), QStringLiteral("05.03.2024 09:07:05"), QStringLiteral("Лаб-3 <север>")};

} // namespace

class ChartPictureTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    SelfDischargeChart *m_chart = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_chart = new SelfDischargeChart;
        m_chart->resize(480, 320);
        StationState state;
        state.chartLineColour = 0xFF0000; // blue
        state.chartBackColour = 0xE0FFFF; // light yellow
        m_chart->applyAppearance(chart::chartAppearance(state, true));
        m_chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_chart));
        m_chart->apply({true, QStringLiteral("Время, мин"), chart::TimeAxisScale{20, 1, 3},
            {{0, 4.2}, {5, 4.1}, {10, 4.05}, {15, 4.0}}});
        QCoreApplication::processEvents();
    }

    void cleanupTestCase() { delete m_chart; }

    void nameAndFormat_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png under the png entry") << "u.png" << 0 << "u.png" << QByteArray("png");
        QTest::newRow("png under the bmp entry") << "u.png" << 2 << "u.png" << QByteArray("png");
        QTest::newRow("capital PNG") << "u.PNG" << 2 << "u.PNG" << QByteArray("png");
        QTest::newRow("bmp under the png entry") << "u.bmp" << 0 << "u.bmp" << QByteArray("bmp");
        QTest::newRow("svg under the png entry") << "u.svg" << 0 << "u.svg" << QByteArray("svg");
        QTest::newRow("no extension, png entry") << "u" << 0 << "u.png" << QByteArray("png");
        QTest::newRow("no extension, svg entry") << "u" << 1 << "u.svg" << QByteArray("svg");
        QTest::newRow("no extension, bmp entry") << "u" << 2 << "u.bmp" << QByteArray("bmp");
        QTest::newRow("another extension takes the entry's") << "u.pic" << 2 << "u.pic" << QByteArray("bmp");
    }

    void nameAndFormat()
    {
        QFETCH(QString, chosen);
        QFETCH(int, filter);
        QFETCH(QString, written);
        QFETCH(QByteArray, format);
        FakePrompts prompts;
        prompts.saveAnswers = {{m_dir.filePath(chosen), filter}};
        chartpicture::saveChartPicture(*m_chart, caption, prompts);

        QCOMPARE(prompts.saveDialogs.size(), 1);
        QCOMPARE(prompts.saveDialogs[0].title, QStringLiteral("Выбор файла для сохранения графиков"));
        QCOMPARE(prompts.saveDialogs[0].filter,
            QStringLiteral("Рисунок PNG (*.png)|*.png|Рисунок SVG (*.svg)|*.svg|Рисунок BMP (*.bmp)|*.bmp"));
        QVERIFY(!prompts.saveDialogs[0].confirmOverwrite);
        QVERIFY(prompts.messages.isEmpty());

        const QString path = m_dir.filePath(written);
        if (format == "svg") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray svg = file.readAll();
            QCOMPARE(svg, chartpicture::drawChartSvg(*m_chart, caption));
            QFile::remove(path);
            return;
        }
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        QCOMPARE(reader.format(), format);
        const QImage picture = reader.read();
        // The chart at its size under the caption's band.
        QCOMPARE(picture.width(), m_chart->width());
        QVERIFY(picture.height() > m_chart->height() + 10 && picture.height() < m_chart->height() + 60);
        QCOMPARE(picture, chartpicture::drawChart(*m_chart, caption).convertToFormat(picture.format()));
        QVERIFY(holdsColour(picture, QColor(0, 0, 255)));
        QVERIFY(holdsColour(picture, QColor(255, 255, 224)));
        QFile::remove(path);
    }

    // The SVG picture is a well-formed document of the chart's drawing: the caption, the
    // axes' texts and the curve in its colour, with text that needs escaping escaped.
    void svgHoldsTheDrawing()
    {
        const QByteArray svg = chartpicture::drawChartSvg(*m_chart, caption);
        QXmlStreamReader xml(svg);
        QStringList texts;
        bool curveColour = false;
        QSize size;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("svg"))
                size = QSize(xml.attributes().value("width").toInt(), xml.attributes().value("height").toInt());
            if (xml.name() == QLatin1String("text"))
                texts.append(xml.readElementText());
            else if (xml.attributes().value("stroke") == QLatin1String("#0000ff"))
                curveColour = true;
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(size, chartpicture::drawChart(*m_chart, caption).size());
        QVERIFY(curveColour);
        QVERIFY(texts.contains(QStringLiteral("Напряжение, В")));
        QVERIFY(texts.contains(QStringLiteral("Время, мин")));
        const QString all = texts.join(u' ');
        QVERIFY2(all.contains(QStringLiteral("Объект: АКБ-12")), qPrintable(all));
        QVERIFY(all.contains(QStringLiteral("Начало теста: 05.03.2024 09:07:05")));
        QVERIFY(all.contains(QStringLiteral("Станция: Лаб-3 <север>")));
        QCOMPARE(chartpicture::captionText({QStringLiteral("АКБ-12"), QString(), QString()}),
            QStringLiteral("Объект: АКБ-12"));
        // Without a caption, no band.
        QCOMPARE(chartpicture::drawChart(*m_chart).size(), m_chart->size());
    }

    void existingFileIsReplacedWithoutAsking()
    {
        const QString path = m_dir.filePath(QStringLiteral("old.bmp"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("not a picture");
        old.close();
        FakePrompts prompts;
        prompts.saveAnswers = {{path, 0}};
        chartpicture::saveChartPicture(*m_chart, caption, prompts);
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(QImageReader(path).format(), QByteArray("bmp"));
    }

    void cancelWritesNothing()
    {
        const QDir dir(m_dir.path());
        const QStringList before = dir.entryList(QDir::Files);
        FakePrompts prompts; // no answer: cancelled
        chartpicture::saveChartPicture(*m_chart, caption, prompts);
        QCOMPARE(dir.entryList(QDir::Files), before);
        QVERIFY(prompts.messages.isEmpty());
    }

    // One message, and on its next line why, naming the file; a FIFO or a device in
    // the picture's place is never written into or replaced.
    void failureShowsOneMessage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder that does not exist") << "";
        for (const QString &kind : filenodes::refusedKinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }

    void failureShowsOneMessage()
    {
        QFETCH(QString, kind);
        const QString path = kind.isEmpty()
            ? m_dir.filePath(QStringLiteral("missing/folder/u.png"))
            : m_dir.filePath(QStringLiteral("node-%1.png").arg(QTest::currentDataTag()));
        if (!kind.isEmpty()) {
            const filenodes::Made made = filenodes::make(kind, path);
            if (made == filenodes::Made::NotHere)
                QSKIP(qPrintable(filenodes::notHereReason(kind)));
            QCOMPARE(made, filenodes::Made::Yes);
        }
        const QString kindBefore = filenodes::kindAt(path);
        FakePrompts prompts;
        prompts.saveAnswers = {{path, 0}};
        chartpicture::saveChartPicture(*m_chart, caption, prompts);
        QCOMPARE(prompts.messages.size(), 1);
        const QStringList lines = prompts.messages.front().split(u'\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("  Изображение графиков не удалось сохранить!"));
        QVERIFY2(lines[1].startsWith("«" + QDir::toNativeSeparators(path) + "»"), qPrintable(lines[1]));
        QCOMPARE(filenodes::kindAt(path), kindBefore);
    }
};

QTEST_MAIN(ChartPictureTest)
#include "tst_chart_picture.moc"
