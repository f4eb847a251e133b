#include "LabTexts.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTranslator>

#include <algorithm>

namespace {

struct Source {
    const char *text;
    const char *comment = nullptr; // tells apart one word of two meanings
};

struct PageText {
    const char *key;
    Source source;
};

// clang-format off
const PageText Texts[] = {
    {"title_lab", {QT_TRANSLATE_NOOP("LabPage", "Лаборатория: станции саморазряда")}},
    {"nav_lab", {QT_TRANSLATE_NOOP("LabPage", "Станции")}},
    {"nav_tests", {QT_TRANSLATE_NOOP("LabPage", "Испытания")}},
    {"other_language", {QT_TRANSLATE_NOOP("LabPage", "English")}},
    {"store_problem", {QT_TRANSLATE_NOOP("LabPage", "Хранилище не читается:")}},
    {"store_no_status", {QT_TRANSLATE_NOOP("LabPage", "Хранилище не хранит состояния станций: связь и тревоги не видны.")}},
    {"no_stations", {QT_TRANSLATE_NOOP("LabPage", "В хранилище нет станций.")}},
    {"col_station", {QT_TRANSLATE_NOOP("LabPage", "Станция")}},
    {"col_object", {QT_TRANSLATE_NOOP("LabPage", "Объект")}},
    {"col_link", {QT_TRANSLATE_NOOP("LabPage", "Связь")}},
    {"col_test", {QT_TRANSLATE_NOOP("LabPage", "Испытание")}},
    {"col_count", {QT_TRANSLATE_NOOP("LabPage", "Измерений")}},
    {"col_u", {QT_TRANSLATE_NOOP("LabPage", "U, В")}},
    {"col_rate", {QT_TRANSLATE_NOOP("LabPage", "Скорость потери, мВ/сут")}},
    {"col_verdict", {QT_TRANSLATE_NOOP("LabPage", "Вердикт")}},
    {"col_alarms", {QT_TRANSLATE_NOOP("LabPage", "Тревоги")}},
    {"link_live", {QT_TRANSLATE_NOOP("LabPage", "на связи")}},
    {"link_lost", {QT_TRANSLATE_NOOP("LabPage", "связь потеряна")}},
    {"link_closed", {QT_TRANSLATE_NOOP("LabPage", "не подключена")}},
    {"link_silent", {QT_TRANSLATE_NOOP("LabPage", "нет вестей")}},
    {"link_unknown", {QT_TRANSLATE_NOOP("LabPage", "—")}},
    {"state_running", {QT_TRANSLATE_NOOP("LabPage", "идёт")}},
    {"state_ended", {QT_TRANSLATE_NOOP("LabPage", "окончено")}},
    {"state_idle", {QT_TRANSLATE_NOOP("LabPage", "нет испытания")}},
    {"verdict_pass", {QT_TRANSLATE_NOOP("LabPage", "ГОДЕН")}},
    {"verdict_warning", {QT_TRANSLATE_NOOP("LabPage", "ВНИМАНИЕ")}},
    {"verdict_fail", {QT_TRANSLATE_NOOP("LabPage", "БРАК")}},
    {"verdict_none", {QT_TRANSLATE_NOOP("LabPage", "нет данных")}},
    {"provisional", {QT_TRANSLATE_NOOP("LabPage", "предварительно")}},
    {"final", {QT_TRANSLATE_NOOP("LabPage", "окончательно")}},
    {"lab_limits", {QT_TRANSLATE_NOOP("LabPage", "по пределам лаборатории")}},
    {"unit_s", QT_TRANSLATE_NOOP3("LabPage", "с", "seconds")},
    {"unit_min", {QT_TRANSLATE_NOOP("LabPage", "мин")}},
    {"unit_h", {QT_TRANSLATE_NOOP("LabPage", "ч")}},
    {"unit_d", {QT_TRANSLATE_NOOP("LabPage", "сут")}},
    {"updated", {QT_TRANSLATE_NOOP("LabPage", "Обновлено")}},
    {"live_lost", {QT_TRANSLATE_NOOP("LabPage", "Нет связи со страницей: данные могут быть устаревшими")}},
    {"test_title", {QT_TRANSLATE_NOOP("LabPage", "Испытание")}},
    {"fig_station", {QT_TRANSLATE_NOOP("LabPage", "Станция")}},
    {"fig_started", {QT_TRANSLATE_NOOP("LabPage", "Начало")}},
    {"fig_duration", {QT_TRANSLATE_NOOP("LabPage", "Длительность")}},
    {"fig_end", {QT_TRANSLATE_NOOP("LabPage", "Окончание")}},
    {"fig_count", {QT_TRANSLATE_NOOP("LabPage", "Измерений")}},
    {"fig_u0", {QT_TRANSLATE_NOOP("LabPage", "U₀, В")}},
    {"fig_u", {QT_TRANSLATE_NOOP("LabPage", "U, В")}},
    {"fig_loss", {QT_TRANSLATE_NOOP("LabPage", "ΔU, мВ")}},
    {"fig_rate", {QT_TRANSLATE_NOOP("LabPage", "Скорость потери, мВ/сут")}},
    {"fig_interval", {QT_TRANSLATE_NOOP("LabPage", "Интервал 95 %, мВ/сут")}},
    {"fig_rate_percent", {QT_TRANSLATE_NOOP("LabPage", "Скорость потери, % за 30 сут")}},
    {"fig_window", {QT_TRANSLATE_NOOP("LabPage", "Окно анализа")}},
    {"fig_verdict", {QT_TRANSLATE_NOOP("LabPage", "Вердикт")}},
    {"fig_limits", {QT_TRANSLATE_NOOP("LabPage", "Пределы ГОДЕН / ВНИМАНИЕ, мВ/сут")}},
    {"fig_results_file", {QT_TRANSLATE_NOOP("LabPage", "Файл результатов")}},
    {"fig_rate_problem", {QT_TRANSLATE_NOOP("LabPage", "Нет скорости:")}},
    {"end_instrument", {QT_TRANSLATE_NOOP("LabPage", "окончено прибором")}},
    {"end_stop", {QT_TRANSLATE_NOOP("LabPage", "остановлено оператором")}},
    {"end_unknown", {QT_TRANSLATE_NOOP("LabPage", "окончено")}},
    {"events_title", {QT_TRANSLATE_NOOP("LabPage", "Тревоги и журнал")}},
    {"events_none", {QT_TRANSLATE_NOOP("LabPage", "Событий нет.")}},
    {"ev_time", {QT_TRANSLATE_NOOP("LabPage", "Время")}},
    {"ev_kind", {QT_TRANSLATE_NOOP("LabPage", "Событие")}},
    {"ev_text", {QT_TRANSLATE_NOOP("LabPage", "Текст")}},
    {"ev_alarm_start", {QT_TRANSLATE_NOOP("LabPage", "тревога")}},
    {"ev_alarm_end", {QT_TRANSLATE_NOOP("LabPage", "тревога снята")}},
    {"ev_alarm_ack", {QT_TRANSLATE_NOOP("LabPage", "тревога подтверждена")}},
    {"ev_journal", {QT_TRANSLATE_NOOP("LabPage", "журнал")}},
    {"downloads", {QT_TRANSLATE_NOOP("LabPage", "Скачать:")}},
    {"chart_x", {QT_TRANSLATE_NOOP("LabPage", "t, сут")}},
    {"chart_y", {QT_TRANSLATE_NOOP("LabPage", "U, В")}},
    {"chart_help", {QT_TRANSLATE_NOOP("LabPage", "Выделите область мышью, чтобы увеличить; Shift и перетаскивание сдвигают; двойной щелчок показывает весь тест.")}},
    {"chart_loading", {QT_TRANSLATE_NOOP("LabPage", "Измерения загружаются…")}},
    {"chart_empty", {QT_TRANSLATE_NOOP("LabPage", "Измерений нет.")}},
    {"not_found", {QT_TRANSLATE_NOOP("LabPage", "Испытания нет.")}},
    {"tests_title", {QT_TRANSLATE_NOOP("LabPage", "Испытания")}},
    {"filter_object", {QT_TRANSLATE_NOOP("LabPage", "Объект")}},
    {"filter_station", {QT_TRANSLATE_NOOP("LabPage", "Станция")}},
    {"filter_since", QT_TRANSLATE_NOOP3("LabPage", "с", "from the date")},
    {"filter_until", {QT_TRANSLATE_NOOP("LabPage", "по")}},
    {"filter_apply", {QT_TRANSLATE_NOOP("LabPage", "Показать")}},
    {"col_start", {QT_TRANSLATE_NOOP("LabPage", "Начало")}},
    {"col_duration", {QT_TRANSLATE_NOOP("LabPage", "Длительность")}},
    {"tests_count", {QT_TRANSLATE_NOOP("LabPage", "Испытаний:")}},
    {"tests_none", {QT_TRANSLATE_NOOP("LabPage", "Испытаний нет.")}},
};
// clang-format on

} // namespace

namespace labtexts {

QString chooseLanguage(const QString &queryLang, const QString &cookieLang, const QByteArray &acceptLanguage)
{
    for (const QString &chosen : {queryLang, cookieLang}) {
        if (chosen == u"ru" || chosen == u"en")
            return chosen;
    }
    // "en-GB,en;q=0.9,ru;q=0.8": the preferred of the two, by weight, then by order.
    QString best = QStringLiteral("ru");
    double bestWeight = -1.0;
    for (const QByteArray &item : acceptLanguage.split(',')) {
        const QList<QByteArray> parts = item.trimmed().split(';');
        const QString tag = QString::fromLatin1(parts.value(0).trimmed()).toLower();
        const QString primary = tag.section(u'-', 0, 0);
        if (primary != u"ru" && primary != u"en")
            continue;
        double weight = 1.0;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts[i].trimmed();
            if (parameter.startsWith("q=")) {
                bool ok = false;
                weight = parameter.mid(2).toDouble(&ok);
                if (!ok)
                    weight = 0.0;
            }
        }
        if (weight > bestWeight && weight > 0.0) {
            best = primary;
            bestWeight = weight;
        }
    }
    return best;
}

QJsonObject pageTexts(const QString &language, const QTranslator *english)
{
    QJsonObject texts;
    for (const PageText &text : Texts) {
        QString shown;
        if (language == u"en" && english)
            shown = english->translate("LabPage", text.source.text, text.source.comment);
        if (shown.isEmpty())
            shown = QString::fromUtf8(text.source.text);
        texts.insert(QLatin1String(text.key), shown);
    }
    return texts;
}

} // namespace labtexts
