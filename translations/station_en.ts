<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AdditionalDataGroup</name>
    <message>
        <source> Дополнительно </source>
        <translation> More </translation>
    </message>
    <message>
        <source>Заданное напряжение окончания теста (АЦП):</source>
        <translation>Test end voltage set (ADC):</translation>
    </message>
    <message>
        <source>Заданное время окончания теста (АЦП):</source>
        <translation>Test end time set (ADC):</translation>
    </message>
    <message>
        <source>Ход часов Прибора:</source>
        <translation>Instrument&apos;s clock:</translation>
    </message>
    <message>
        <source>Период обновления, мс:</source>
        <translation>Update period, ms:</translation>
    </message>
    <message>
        <source>Период измерения:</source>
        <translation>Measuring period:</translation>
    </message>
    <message>
        <source>Наработка Прибора, ч:</source>
        <translation>Instrument&apos;s operating time, h:</translation>
    </message>
</context>
<context>
    <name>AlarmBanner</name>
    <message>
        <source>Нажмите, чтобы открыть список тревог и квитировать.</source>
        <translation>Click to open the alarm list and acknowledge.</translation>
    </message>
</context>
<context>
    <name>AlarmListPanel</name>
    <message>
        <source>Тревога</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>Начало</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>Квитирована</source>
        <translation>Acknowledged</translation>
    </message>
    <message>
        <source>Окончена</source>
        <translation>Ended</translation>
    </message>
    <message>
        <source>Тревог нет</source>
        <translation>No alarms</translation>
    </message>
    <message>
        <source>Квитировать все</source>
        <translation>Acknowledge all</translation>
    </message>
    <message>
        <source> (раз: %1)</source>
        <translation> (times: %1)</translation>
    </message>
    <message>
        <source>Квитировать</source>
        <translation>Acknowledge</translation>
    </message>
</context>
<context>
    <name>AlarmMonitor</name>
    <message>
        <source>%1 мин</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1 с</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>Тест завершён, пока станция не работала</source>
        <translation>Test ended while the station was not running</translation>
    </message>
    <message>
        <source>Тест завершён прибором</source>
        <translation>Test ended by the instrument</translation>
    </message>
    <message>
        <source>Нет связи с прибором дольше %1</source>
        <translation>No link to the instrument for over %1</translation>
    </message>
    <message>
        <source>Нет новых измерений дольше %1 (период измерения %2)</source>
        <translation>No new measurements for over %1 (measuring period %2)</translation>
    </message>
    <message>
        <source>Переполнение памяти записей и буфера прибора</source>
        <translation>Instrument&apos;s record memory and buffer overflowed</translation>
    </message>
    <message>
        <source>Переполнение памяти записей прибора</source>
        <translation>Instrument&apos;s record memory overflowed</translation>
    </message>
    <message>
        <source>Переполнение буфера прибора</source>
        <translation>Instrument&apos;s buffer overflowed</translation>
    </message>
    <message>
        <source>Память записей прибора заполнена более чем на 80 %</source>
        <translation>Instrument&apos;s record memory over 80 % full</translation>
    </message>
    <message>
        <source>Заключение по тесту: БРАК</source>
        <translation>Test verdict: FAIL</translation>
    </message>
    <message>
        <source>Файл результатов не сохраняется дольше %1; измерений в памяти прибора: %2</source>
        <translation>The results file has not saved for longer than %1; measurements in the instrument&apos;s memory: %2</translation>
    </message>
    <message>
        <source>Окончательный вердикт: ГОДЕН</source>
        <translation>Final verdict: PASS</translation>
    </message>
    <message>
        <source>Окончательный вердикт: ВНИМАНИЕ</source>
        <translation>Final verdict: WARNING</translation>
    </message>
    <message>
        <source>Окончательный вердикт: БРАК</source>
        <translation>Final verdict: FAIL</translation>
    </message>
</context>
<context>
    <name>AlarmPresentation</name>
    <message>
        <source> (окончена)</source>
        <translation> (ended)</translation>
    </message>
    <message>
        <source> (квитирована)</source>
        <translation> (acknowledged)</translation>
    </message>
    <message>
        <source>не квитирована</source>
        <translation>not acknowledged</translation>
    </message>
    <message>
        <source>квитирована</source>
        <translation>acknowledged</translation>
    </message>
    <message>
        <source>окончена, не квитирована</source>
        <translation>ended, not acknowledged</translation>
    </message>
    <message>
        <source>Саморазряд: тревога</source>
        <translation>Self-discharge: alarm</translation>
    </message>
    <message>
        <source>Саморазряд</source>
        <translation>Self-discharge</translation>
    </message>
    <message>
        <source>%1
Объект: %2</source>
        <translation>%1
Object: %2</translation>
    </message>
</context>
<context>
    <name>AlarmSettingsGroup</name>
    <message>
        <source>Нет связи дольше</source>
        <translation>No link for over</translation>
    </message>
    <message>
        <source>Нет измерений дольше</source>
        <translation>No measurements for over</translation>
    </message>
    <message>
        <source>Файл не сохраняется дольше</source>
        <translation>File not saved for over</translation>
    </message>
    <message>
        <source>Переполнение памяти или буфера прибора</source>
        <translation>Instrument&apos;s memory or buffer overflow</translation>
    </message>
    <message>
        <source>Память прибора заполнена более 80 %</source>
        <translation>Instrument&apos;s memory over 80 % full</translation>
    </message>
    <message>
        <source>Вердикт БРАК</source>
        <translation>Verdict FAIL</translation>
    </message>
    <message>
        <source>Тест завершён</source>
        <translation>Test ended</translation>
    </message>
    <message>
        <source> Тревоги </source>
        <translation> Alarms </translation>
    </message>
    <message>
        <source>мин</source>
        <translation>min</translation>
    </message>
    <message>
        <source>периода</source>
        <translation>periods</translation>
    </message>
    <message>
        <source>Список тревог...</source>
        <translation>Alarm list...</translation>
    </message>
    <message>
        <source>не задана (alarm_command в Station.ini)</source>
        <translation>not set (alarm_command in Station.ini)</translation>
    </message>
    <message>
        <source>Команда оповещения: </source>
        <translation>Alarm command: </translation>
    </message>
    <message>
        <source>Минуты: число от 0 до %1</source>
        <translation>Minutes: a number from 0 to %1</translation>
    </message>
    <message>
        <source>периоды: число больше 0 и не больше %1</source>
        <translation>periods: a number above 0 and at most %1</translation>
    </message>
    <message>
        <source>. Пока действует прежнее значение.</source>
        <translation>. The previous value stays in force.</translation>
    </message>
    <message>
        <source>Вердикт окончательный</source>
        <translation>Verdict final</translation>
    </message>
</context>
<context>
    <name>AnalysisPage</name>
    <message>
        <source> Напряжение </source>
        <translation> Voltage </translation>
    </message>
    <message>
        <source>Время теста:</source>
        <translation>Test time:</translation>
    </message>
    <message>
        <source>Измерений:</source>
        <translation>Measurements:</translation>
    </message>
    <message>
        <source>Начальное U₀:</source>
        <translation>Initial U₀:</translation>
    </message>
    <message>
        <source>Сейчас U:</source>
        <translation>Present U:</translation>
    </message>
    <message>
        <source>Падение ΔU = U₀ − U:</source>
        <translation>Drop ΔU = U₀ − U:</translation>
    </message>
    <message>
        <source>% от U₀ за 30 сут:</source>
        <translation>% of U₀ per 30 d:</translation>
    </message>
    <message>
        <source> Прогноз </source>
        <translation> Projection </translation>
    </message>
    <message>
        <source>Будет достигнуто:</source>
        <translation>Will be reached:</translation>
    </message>
    <message>
        <source>Ожидается:</source>
        <translation>Expected:</translation>
    </message>
    <message>
        <source>Постоянная τ:</source>
        <translation>Time constant τ:</translation>
    </message>
    <message>
        <source> Вердикт </source>
        <translation> Verdict </translation>
    </message>
    <message>
        <source>Последние 25 % времени теста</source>
        <translation>Last 25 % of the test time</translation>
    </message>
    <message>
        <source>Последние N часов</source>
        <translation>Last N hours</translation>
    </message>
    <message>
        <source>Последние N суток</source>
        <translation>Last N days</translation>
    </message>
    <message>
        <source>С N-х суток теста</source>
        <translation>From test day N</translation>
    </message>
    <message>
        <source> График </source>
        <translation> Chart </translation>
    </message>
    <message>
        <source>Показывать аппроксимацию и прогноз</source>
        <translation>Show the fit and the projection</translation>
    </message>
    <message>
        <source>ч</source>
        <translation>h</translation>
    </message>
    <message>
        <source>сут</source>
        <translation>d</translation>
    </message>
    <message>
        <source>Пропуски:</source>
        <translation>Gaps:</translation>
    </message>
    <message>
        <source>Отброшено:</source>
        <translation>Left out:</translation>
    </message>
    <message>
        <source> Скорость саморазряда k </source>
        <translation> Self-discharge rate k </translation>
    </message>
    <message>
        <source>Потеря, 95 %:</source>
        <translation>Loss, 95 %:</translation>
    </message>
    <message>
        <source>Интервал 95 %:</source>
        <translation>95 % interval:</translation>
    </message>
    <message>
        <source>Наклон в окне:</source>
        <translation>Slope in window:</translation>
    </message>
    <message>
        <source> Модель </source>
        <translation> Model </translation>
    </message>
    <message>
        <source>Модель:</source>
        <translation>Model:</translation>
    </message>
    <message>
        <source>Амплитуда A:</source>
        <translation>Amplitude A:</translation>
    </message>
    <message>
        <source>Ослаблено:</source>
        <translation>Down-weighted:</translation>
    </message>
    <message>
        <source> Окно наклона </source>
        <translation> Slope window </translation>
    </message>
    <message>
        <source>ГОДЕН до:</source>
        <translation>PASS up to:</translation>
    </message>
    <message>
        <source>ВНИМАНИЕ до:</source>
        <translation>WARNING up to:</translation>
    </message>
    <message>
        <source>Мин. тест, сут:</source>
        <translation>Min. test, d:</translation>
    </message>
    <message>
        <source>Выдержка, ч:</source>
        <translation>Settling, h:</translation>
    </message>
    <message>
        <source>ГОДЕН: скорость не выше этого предела; выше второго предела БРАК</source>
        <translation>PASS: a rate at or below this limit; above the second limit FAIL</translation>
    </message>
    <message>
        <source>Раньше этого времени теста вердикт не становится окончательным</source>
        <translation>No verdict becomes final before this test time</translation>
    </message>
    <message>
        <source>Измерения первых часов теста не входят в расчёт</source>
        <translation>The measurements of the test&apos;s first hours are left out of the fit</translation>
    </message>
    <message>
        <source>Первое: %1 сут, %2 В</source>
        <translation>First: %1 d, %2 V</translation>
    </message>
    <message>
        <source>Конечное U:</source>
        <translation>End U:</translation>
    </message>
    <message>
        <source> Пределы, мВ/сут, и время </source>
        <translation> Limits, mV/d, and times </translation>
    </message>
    <message>
        <source>окончательный ожидается %1</source>
        <translation>final expected %1</translation>
    </message>
</context>
<context>
    <name>AnalysisReportRows</name>
    <message>
        <source> мВ/сут</source>
        <translation> mV/d</translation>
    </message>
    <message>
        <source>То же, % от U0 за 30 сут</source>
        <translation>Same, % of U0 per 30 d</translation>
    </message>
    <message>
        <source>Конечное напряжение</source>
        <translation>End voltage</translation>
    </message>
    <message>
        <source>Достижение конечного напряжения</source>
        <translation>End voltage reached</translation>
    </message>
    <message>
        <source>Прогноз</source>
        <translation>Projection</translation>
    </message>
    <message>
        <source>Предел ГОДЕН</source>
        <translation>PASS limit</translation>
    </message>
    <message>
        <source>Предел ВНИМАНИЕ</source>
        <translation>WARNING limit</translation>
    </message>
    <message>
        <source>Вердикт</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>Скорость саморазряда k</source>
        <translation>Self-discharge rate k</translation>
    </message>
    <message>
        <source>Её 95 % интервал</source>
        <translation>Its 95 % interval</translation>
    </message>
    <message>
        <source>Модель</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>Постоянная релаксации τ</source>
        <translation>Relaxation time constant τ</translation>
    </message>
    <message>
        <source>Амплитуда релаксации A</source>
        <translation>Relaxation amplitude A</translation>
    </message>
    <message>
        <source>Ослаблено измерений</source>
        <translation>Measurements down-weighted</translation>
    </message>
    <message>
        <source>Пропуски</source>
        <translation>Gaps</translation>
    </message>
    <message>
        <source>Отброшенные значения</source>
        <translation>Values left out</translation>
    </message>
    <message>
        <source>Наклон в окне</source>
        <translation>Slope in the window</translation>
    </message>
    <message>
        <source>Минимальное время теста</source>
        <translation>Minimum test time</translation>
    </message>
    <message>
        <source>Выдержка</source>
        <translation>Settling time</translation>
    </message>
    <message>
        <source>Окончательный с</source>
        <translation>Final since</translation>
    </message>
    <message>
        <source>Окончательный ожидается</source>
        <translation>Final expected</translation>
    </message>
</context>
<context>
    <name>AnalysisSettings</name>
    <message>
        <source>Окно анализа: нужно число часов больше нуля</source>
        <translation>Analysis window: hours must be a number above zero</translation>
    </message>
    <message>
        <source>Окно анализа: нужно число суток больше нуля</source>
        <translation>Analysis window: days must be a number above zero</translation>
    </message>
    <message>
        <source>Окно анализа: нужен номер суток не меньше нуля</source>
        <translation>Analysis window: the day must be zero or more</translation>
    </message>
    <message>
        <source>Пределы ГОДЕН и ВНИМАНИЕ: нужны числа мВ/сут не меньше нуля</source>
        <translation>PASS and WARNING limits: mV/d must be numbers of zero or more</translation>
    </message>
    <message>
        <source>Предел ГОДЕН: нужно число мВ/сут не меньше нуля</source>
        <translation>PASS limit: mV/d must be a number of zero or more</translation>
    </message>
    <message>
        <source>Предел ВНИМАНИЕ: нужно число мВ/сут не меньше нуля</source>
        <translation>WARNING limit: mV/d must be a number of zero or more</translation>
    </message>
    <message>
        <source>Предел ГОДЕН больше предела ВНИМАНИЕ</source>
        <translation>PASS limit is above the WARNING limit</translation>
    </message>
    <message>
        <source>Минимальное время теста: нужно число суток от 0 до %1</source>
        <translation>Minimum test time: days must be a number from 0 to %1</translation>
    </message>
    <message>
        <source>Выдержка: нужно число часов от 0 до %1</source>
        <translation>Settling time: hours must be a number from 0 to %1</translation>
    </message>
</context>
<context>
    <name>AnalysisTexts</name>
    <message>
        <source>недостаточно данных</source>
        <translation>not enough data</translation>
    </message>
    <message>
        <source> В</source>
        <translation> V</translation>
    </message>
    <message>
        <source>не рассчитана</source>
        <translation>not computed</translation>
    </message>
    <message>
        <source>мало измерений</source>
        <translation>too few measurements</translation>
    </message>
    <message>
        <source>не определена</source>
        <translation>undetermined</translation>
    </message>
    <message>
        <source>нет данных</source>
        <translation>no data</translation>
    </message>
    <message>
        <source>ГОДЕН</source>
        <translation>PASS</translation>
    </message>
    <message>
        <source>ВНИМАНИЕ</source>
        <translation>WARNING</translation>
    </message>
    <message>
        <source>БРАК</source>
        <translation>FAIL</translation>
    </message>
    <message>
        <source>более 100 лет</source>
        <translation>over 100 years</translation>
    </message>
    <message>
        <source>%1 с</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 мин %2 с</source>
        <translation>%1 min %2 s</translation>
    </message>
    <message>
        <source>%1 ч %2 мин</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <source>%1 сут %2 ч</source>
        <translation>%1 d %2 h</translation>
    </message>
    <message>
        <source>%1 сут</source>
        <translation>%1 d</translation>
    </message>
    <message>
        <source> (прерван)</source>
        <translation> (interrupted)</translation>
    </message>
    <message>
        <source> мВ</source>
        <translation> mV</translation>
    </message>
    <message>
        <source> мВ/сут</source>
        <translation> mV/d</translation>
    </message>
    <message>
        <source>окно задано неверно</source>
        <translation>invalid window</translation>
    </message>
    <message>
        <source>нет измерений в окне</source>
        <translation>no measurements in the window</translation>
    </message>
    <message>
        <source>задано неверно</source>
        <translation>invalid</translation>
    </message>
    <message>
        <source>%1, %2 изм.</source>
        <translation>%1, %2 meas.</translation>
    </message>
    <message>
        <source>не задано</source>
        <translation>not set</translation>
    </message>
    <message>
        <source>достигнуто</source>
        <translation>reached</translation>
    </message>
    <message>
        <source>не будет достигнуто</source>
        <translation>will not be reached</translation>
    </message>
    <message>
        <source>в ближайшее время</source>
        <translation>shortly</translation>
    </message>
    <message>
        <source>по прямой</source>
        <translation>linear</translation>
    </message>
    <message>
        <source> ч</source>
        <translation> h</translation>
    </message>
    <message>
        <source> сут</source>
        <translation> d</translation>
    </message>
    <message>
        <source>последние 25 % времени теста</source>
        <translation>last 25 % of the test time</translation>
    </message>
    <message>
        <source>последние %1 ч</source>
        <translation>last %1 h</translation>
    </message>
    <message>
        <source>последние %1 сут</source>
        <translation>last %1 d</translation>
    </message>
    <message>
        <source>с %1 сут</source>
        <translation>from day %1</translation>
    </message>
    <message>
        <source>Время теста: </source>
        <translation>Test time: </translation>
    </message>
    <message>
        <source>Измерений: </source>
        <translation>Measurements: </translation>
    </message>
    <message>
        <source>Начальное напряжение U0: </source>
        <translation>Initial voltage U0: </translation>
    </message>
    <message>
        <source>Напряжение сейчас U: </source>
        <translation>Present voltage U: </translation>
    </message>
    <message>
        <source>Падение напряжения U0 - U: </source>
        <translation>Voltage drop U0 - U: </translation>
    </message>
    <message>
        <source>То же, % от U0 за 30 сут: </source>
        <translation>Same, % of U0 per 30 d: </translation>
    </message>
    <message>
        <source>Конечное напряжение: </source>
        <translation>End voltage: </translation>
    </message>
    <message>
        <source>Достижение конечного напряжения: </source>
        <translation>End voltage reached: </translation>
    </message>
    <message>
        <source>Вердикт: </source>
        <translation>Verdict: </translation>
    </message>
    <message>
        <source>через %1</source>
        <translation>in %1</translation>
    </message>
    <message>
        <source>время не число</source>
        <translation>time not a number</translation>
    </message>
    <message>
        <source>нет</source>
        <translation>none</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>расчёт...</source>
        <translation>computing...</translation>
    </message>
    <message>
        <source>прямая</source>
        <translation>straight line</translation>
    </message>
    <message>
        <source>с релаксацией</source>
        <translation>with relaxation</translation>
    </message>
    <message>
        <source>%1 (%2 %)</source>
        <translation>%1 (%2 %)</translation>
    </message>
    <message>
        <source>тест окончен</source>
        <translation>test over</translation>
    </message>
    <message>
        <source>не ранее чем через %1</source>
        <translation>not before %1</translation>
    </message>
    <message>
        <source>по модели</source>
        <translation>by the model</translation>
    </message>
    <message>
        <source>окончательно: %1</source>
        <translation>final: %1</translation>
    </message>
    <message>
        <source>предварительно: %1</source>
        <translation>provisional: %1</translation>
    </message>
    <message>
        <source>окончательно с %1 теста</source>
        <translation>final since %1 of the test</translation>
    </message>
    <message>
        <source>пока не оценить</source>
        <translation>cannot be told yet</translation>
    </message>
    <message>
        <source>к %1 теста (через %2)</source>
        <translation>by %1 of the test (in %2)</translation>
    </message>
    <message>
        <source>пересмотр: на %1 теста интервал k вне полосы %2</source>
        <translation>under revision: at %1 of the test the interval of k is outside %2</translation>
    </message>
    <message>
        <source>Пропуски: </source>
        <translation>Gaps: </translation>
    </message>
    <message>
        <source>Отброшенные значения: </source>
        <translation>Values left out: </translation>
    </message>
    <message>
        <source>Скорость саморазряда k (95 %): </source>
        <translation>Self-discharge rate k (95 %): </translation>
    </message>
    <message>
        <source>Модель: </source>
        <translation>Model: </translation>
    </message>
    <message>
        <source>Постоянная времени релаксации: </source>
        <translation>Relaxation time constant: </translation>
    </message>
    <message>
        <source>Амплитуда релаксации: </source>
        <translation>Relaxation amplitude: </translation>
    </message>
    <message>
        <source>Ослаблено измерений: </source>
        <translation>Measurements down-weighted: </translation>
    </message>
    <message>
        <source>Наклон в окне (</source>
        <translation>Slope in the window (</translation>
    </message>
    <message>
        <source>То же, 95 % интервал: </source>
        <translation>Same, 95 % interval: </translation>
    </message>
    <message>
        <source>Окончательный с: </source>
        <translation>Final since: </translation>
    </message>
    <message>
        <source>Окончательный ожидается: </source>
        <translation>Final expected: </translation>
    </message>
    <message>
        <source>U не число</source>
        <translation>U not a number</translation>
    </message>
    <message>
        <source>время вне счёта</source>
        <translation>time off the clock</translation>
    </message>
    <message>
        <source>U ниже 0 В</source>
        <translation>U below 0 V</translation>
    </message>
    <message>
        <source>U выше %1 В</source>
        <translation>U above %1 V</translation>
    </message>
    <message>
        <source>%1, до %2</source>
        <translation>%1, up to %2</translation>
    </message>
    <message>
        <source>%1 … %2 сут</source>
        <translation>%1 … %2 d</translation>
    </message>
    <message>
        <source>предварительно, на %1 теста</source>
        <translation>provisional, at %1 of the test</translation>
    </message>
</context>
<context>
    <name>ChartOverlay</name>
    <message>
        <source>Колесо мыши: масштаб по времени, Ctrl+колесо: по напряжению
Перетаскивание левой кнопкой: сдвиг; рамка правой кнопкой: увеличить
Двойной щелчок или Home: автоматический масштаб
Стрелки: сдвиг, + и -: масштаб по времени (с Ctrl: по напряжению)
Shift+щелчок: курсор A, Ctrl+щелчок: курсор B, Delete: убрать курсоры</source>
        <translation>Mouse wheel: zoom time, Ctrl+wheel: zoom voltage
Drag with the left button: pan; frame with the right button: zoom in
Double-click or Home: automatic scale
Arrows: pan, + and -: zoom time (with Ctrl: voltage)
Shift+click: cursor A, Ctrl+click: cursor B, Delete: remove the cursors</translation>
    </message>
</context>
<context>
    <name>ChartPage</name>
    <message>
        <source> Графики заряда/разряда Объекта </source>
        <translation> Object charge/discharge charts </translation>
    </message>
    <message>
        <source> Управление </source>
        <translation> Control </translation>
    </message>
    <message>
        <source> График </source>
        <translation> Chart </translation>
    </message>
    <message>
        <source>Точки</source>
        <translation>Points</translation>
    </message>
    <message>
        <source>Сравнить...</source>
        <translation>Compare...</translation>
    </message>
    <message>
        <source>Убрать кривые сравнения</source>
        <translation>Remove the comparison curves</translation>
    </message>
    <message>
        <source>Каждая кривая как изменение напряжения от её начала, мВ</source>
        <translation>Each curve as its voltage change from its start, mV</translation>
    </message>
    <message>
        <source>Сохранить как картинку...</source>
        <translation>Save as picture...</translation>
    </message>
    <message>
        <source>Фон:</source>
        <translation>Background:</translation>
    </message>
    <message>
        <source>Выбор цвета фона области построения графиков</source>
        <translation>Colour of the chart&apos;s plot background</translation>
    </message>
    <message>
        <source>Сетка:</source>
        <translation>Grid:</translation>
    </message>
    <message>
        <source>Выбор цвета координатной сетки области построения графиков</source>
        <translation>Colour of the chart&apos;s grid</translation>
    </message>
    <message>
        <source>Открыть в отдельном окне</source>
        <translation>Open in a separate window</translation>
    </message>
    <message>
        <source>Тот же график в окне, которое можно растянуть на весь экран</source>
        <translation>The same chart in a window that can be resized and maximised</translation>
    </message>
    <message>
        <source>График открыт в отдельном окне</source>
        <translation>The chart is open in a separate window</translation>
    </message>
    <message>
        <source>Наложить на график другие тесты (файлы результатов) кривыми своих цветов,
каждую от её первого измерения</source>
        <translation>Lay other tests (results files) over the chart, each in a colour of its own,
each from its first measurement</translation>
    </message>
</context>
<context>
    <name>ChartPicture</name>
    <message>
        <source>Объект: %1</source>
        <translation>Object: %1</translation>
    </message>
    <message>
        <source>Начало теста: %1</source>
        <translation>Test start: %1</translation>
    </message>
    <message>
        <source>Станция: %1</source>
        <translation>Station: %1</translation>
    </message>
</context>
<context>
    <name>ChartReadout</name>
    <message>
        <source>сут</source>
        <translation>d</translation>
    </message>
    <message>
        <source>с</source>
        <translation>s</translation>
    </message>
    <message>
        <source>мин</source>
        <translation>min</translation>
    </message>
    <message>
        <source>ч</source>
        <translation>h</translation>
    </message>
    <message>
        <source>В</source>
        <translation>V</translation>
    </message>
    <message>
        <source>мВ</source>
        <translation>mV</translation>
    </message>
    <message>
        <source>мВ/сут</source>
        <translation>mV/d</translation>
    </message>
</context>
<context>
    <name>ChartWindow</name>
    <message>
        <source>График U</source>
        <translation>Chart U</translation>
    </message>
</context>
<context>
    <name>CoefficientGroup</name>
    <message>
        <source> Коэффициенты пересчета напряжения </source>
        <translation> Voltage scale coefficients </translation>
    </message>
    <message>
        <source>АЦП</source>
        <translation>ADC</translation>
    </message>
    <message>
        <source>В</source>
        <translation>V</translation>
    </message>
    <message>
        <source>Напряжение:</source>
        <translation>Voltage:</translation>
    </message>
    <message>
        <source>ед. АЦП / В</source>
        <translation>ADC units / V</translation>
    </message>
    <message>
        <source>Без делителя</source>
        <translation>No divider</translation>
    </message>
    <message>
        <source>Делитель 1:5</source>
        <translation>Divider 1:5</translation>
    </message>
    <message>
        <source>Делитель 1:25</source>
        <translation>Divider 1:25</translation>
    </message>
    <message>
        <source>Делитель 1:125</source>
        <translation>Divider 1:125</translation>
    </message>
    <message>
        <source>Задать</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>Текущие значения коэффициентов:</source>
        <translation>Present coefficients:</translation>
    </message>
    <message>
        <source>Коэффициент «%1»: %2; %3</source>
        <translation>Coefficient &quot;%1&quot;: %2; %3</translation>
    </message>
</context>
<context>
    <name>ConnectionGroup</name>
    <message>
        <source>IP прибора:</source>
        <translation>Instrument IP:</translation>
    </message>
    <message>
        <source>IP ПК:</source>
        <translation>PC IP:</translation>
    </message>
    <message>
        <source>Подключиться</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Разъединить</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>Подключаться автоматически</source>
        <translation>Connect automatically</translation>
    </message>
</context>
<context>
    <name>ControlPage</name>
    <message>
        <source>с</source>
        <translation>s</translation>
    </message>
    <message>
        <source>мин</source>
        <translation>min</translation>
    </message>
    <message>
        <source>ч</source>
        <translation>h</translation>
    </message>
    <message>
        <source>сут</source>
        <translation>d</translation>
    </message>
    <message>
        <source>нед</source>
        <translation>wk</translation>
    </message>
    <message>
        <source>мес</source>
        <translation>mo</translation>
    </message>
    <message>
        <source>лет</source>
        <translation>yr</translation>
    </message>
    <message>
        <source> Задачи </source>
        <translation> Task </translation>
    </message>
    <message>
        <source>Диапазон напряжения:</source>
        <translation>Voltage range:</translation>
    </message>
    <message>
        <source>3В</source>
        <translation>3V</translation>
    </message>
    <message>
        <source>15В</source>
        <translation>15V</translation>
    </message>
    <message>
        <source>75В</source>
        <translation>75V</translation>
    </message>
    <message>
        <source>370В</source>
        <translation>370V</translation>
    </message>
    <message>
        <source>Конечное напряжение:</source>
        <translation>End voltage:</translation>
    </message>
    <message>
        <source>В</source>
        <translation>V</translation>
    </message>
    <message>
        <source>Конечное время:</source>
        <translation>End time:</translation>
    </message>
    <message>
        <source> Управление тестированием Объекта </source>
        <translation> Object test control </translation>
    </message>
    <message>
        <source>Данные саморазряда:</source>
        <translation>Self-discharge data:</translation>
    </message>
    <message>
        <source>Файл не выбран!</source>
        <translation>No file chosen!</translation>
    </message>
    <message>
        <source>Файл...</source>
        <translation>File...</translation>
    </message>
    <message>
        <source>Экспорт...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>Результаты в CSV (UTF-8, десятичная точка) и сведения о тесте в JSON</source>
        <translation>The results as CSV (UTF-8, decimal point) and the test details as JSON</translation>
    </message>
    <message>
        <source>Отчёт PDF...</source>
        <translation>PDF report...</translation>
    </message>
    <message>
        <source>Отчёт об испытании на листе A4 с графиком и анализом</source>
        <translation>Test report on an A4 page with the chart and the analysis</translation>
    </message>
    <message>
        <source>Название Объекта:</source>
        <translation>Object name:</translation>
    </message>
    <message>
        <source> Результаты </source>
        <translation> Results </translation>
    </message>
    <message>
        <source>Время,сут.   U,В</source>
        <translation>Time,days    U,V</translation>
    </message>
    <message>
        <source>Конечное напряжение: %1; %2</source>
        <translation>End voltage: %1; %2</translation>
    </message>
    <message>
        <source>Конечное время: %1; %2</source>
        <translation>End time: %1; %2</translation>
    </message>
</context>
<context>
    <name>DesktopNotifier</name>
    <message>
        <source>Саморазряд: тревоги</source>
        <translation>Self-discharge: alarms</translation>
    </message>
    <message>
        <source>Саморазряд</source>
        <translation>Self-discharge</translation>
    </message>
    <message>
        <source>Открыть список тревог</source>
        <translation>Open the alarm list</translation>
    </message>
</context>
<context>
    <name>DividerGroup</name>
    <message>
        <source> Делители напряжения на измерительном входе </source>
        <translation> Measuring input voltage dividers </translation>
    </message>
    <message>
        <source>Делитель 1:5</source>
        <translation>Divider 1:5</translation>
    </message>
    <message>
        <source>Делитель 1:25</source>
        <translation>Divider 1:25</translation>
    </message>
    <message>
        <source>Делитель 1:125</source>
        <translation>Divider 1:125</translation>
    </message>
    <message>
        <source>Включить</source>
        <translation>Switch on</translation>
    </message>
    <message>
        <source>Отключить</source>
        <translation>Switch off</translation>
    </message>
</context>
<context>
    <name>EepromGroup</name>
    <message>
        <source> Чип EEPROM </source>
        <translation> EEPROM chip </translation>
    </message>
    <message>
        <source>Записей</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>Заполнение:</source>
        <translation>Filled:</translation>
    </message>
    <message>
        <source>Заполнение &gt;80%:</source>
        <translation>Filled &gt;80%:</translation>
    </message>
    <message>
        <source>Переполнение:</source>
        <translation>Overflow:</translation>
    </message>
    <message>
        <source>Переполнение буфера:</source>
        <translation>Buffer overflow:</translation>
    </message>
    <message>
        <source>Загрузка данных:</source>
        <translation>Data download:</translation>
    </message>
</context>
<context>
    <name>EventJournal</name>
    <message>
        <source>Журнал событий %1 не удаётся записать (%2); станция работает без него.</source>
        <translation>The event journal %1 cannot be written (%2); the station runs on without it.</translation>
    </message>
    <message>
        <source>Журнал событий %1 не удаётся сменить (%2); он растёт дальше.</source>
        <translation>The event journal %1 cannot be rotated (%2); it keeps growing.</translation>
    </message>
</context>
<context>
    <name>FieldAdvice</name>
    <message>
        <source>3В</source>
        <translation>3V</translation>
    </message>
    <message>
        <source>15В</source>
        <translation>15V</translation>
    </message>
    <message>
        <source>75В</source>
        <translation>75V</translation>
    </message>
    <message>
        <source>370В</source>
        <translation>370V</translation>
    </message>
    <message>
        <source>поле пусто</source>
        <translation>the field is empty</translation>
    </message>
    <message>
        <source>десятичный разделитель здесь «%1», а не «%2»</source>
        <translation>the decimal separator here is &quot;%1&quot;, not &quot;%2&quot;</translation>
    </message>
    <message>
        <source>«%1» — не число</source>
        <translation>&quot;%1&quot; is not a number</translation>
    </message>
    <message>
        <source>коэффициент прибора для диапазона %1 не больше нуля</source>
        <translation>the instrument&apos;s coefficient for the range %1 is not above zero</translation>
    </message>
    <message>
        <source>на этом диапазоне напряжение окончания задать нельзя</source>
        <translation>no end voltage can be set on this range</translation>
    </message>
    <message>
        <source>допустимо от %1 до %2 В на диапазоне %3</source>
        <translation>allowed from %1 to %2 V on the range %3</translation>
    </message>
    <message>
        <source>Код окончания, напряжение × %1 ед. АЦП/В (коэффициент прибора), должен лежать от %2 до %3 ед. АЦП.</source>
        <translation>The end code, the voltage × %1 ADC units/V (the instrument&apos;s coefficient), must lie from %2 to %3 ADC units.</translation>
    </message>
    <message>
        <source>ноль не допускается</source>
        <translation>zero is not allowed</translation>
    </message>
    <message>
        <source>меньше %1 В</source>
        <translation>below %1 V</translation>
    </message>
    <message>
        <source>больше %1 В</source>
        <translation>above %1 V</translation>
    </message>
    <message>
        <source>единица времени не выбрана: прибору уходит прежнее время</source>
        <translation>no time unit chosen: the instrument keeps the end time sent before</translation>
    </message>
    <message>
        <source>допустимо от %1 с до %2 лет</source>
        <translation>allowed from %1 s to %2 years</translation>
    </message>
    <message>
        <source>меньше %1 с</source>
        <translation>below %1 s</translation>
    </message>
    <message>
        <source>больше %1 лет</source>
        <translation>above %1 years</translation>
    </message>
    <message>
        <source>допустимо от %1 до %2 ед. АЦП/В</source>
        <translation>allowed from %1 to %2 ADC units/V</translation>
    </message>
    <message>
        <source>меньше %1</source>
        <translation>below %1</translation>
    </message>
    <message>
        <source>больше %1</source>
        <translation>above %1</translation>
    </message>
    <message>
        <source>шаг ?</source>
        <translation>step ?</translation>
    </message>
    <message>
        <source>шаг %1 мВ</source>
        <translation>step %1 mV</translation>
    </message>
    <message>
        <source>шаг %1 В</source>
        <translation>step %1 V</translation>
    </message>
    <message>
        <source>Коэффициент прибора для диапазона %1 не больше нуля.</source>
        <translation>The instrument&apos;s coefficient for the range %1 is not above zero.</translation>
    </message>
    <message>
        <source>Диапазон %1: одна единица АЦП — %2 мВ (коэффициент прибора %3 ед. АЦП/В). С этим шагом прибор измеряет напряжение и сравнивает его с конечным.</source>
        <translation>Range %1: one ADC unit is %2 mV (the instrument&apos;s coefficient %3 ADC units/V). The instrument measures the voltage, and compares it with the end voltage, in this step.</translation>
    </message>
</context>
<context>
    <name>LabPage</name>
    <message>
        <source>Лаборатория: станции саморазряда</source>
        <translation>Lab: self-discharge stations</translation>
    </message>
    <message>
        <source>Станции</source>
        <translation>Stations</translation>
    </message>
    <message>
        <source>Испытания</source>
        <translation>Tests</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Русский</translation>
    </message>
    <message>
        <source>Хранилище не читается:</source>
        <translation>The store cannot be read:</translation>
    </message>
    <message>
        <source>Хранилище не хранит состояния станций: связь и тревоги не видны.</source>
        <translation>The store keeps no status of the stations: links and alarms are not shown.</translation>
    </message>
    <message>
        <source>В хранилище нет станций.</source>
        <translation>The store holds no stations.</translation>
    </message>
    <message>
        <source>Станция</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>Объект</source>
        <translation>Object</translation>
    </message>
    <message>
        <source>Связь</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>Испытание</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Измерений</source>
        <translation>Measurements</translation>
    </message>
    <message>
        <source>U, В</source>
        <translation>U, V</translation>
    </message>
    <message>
        <source>Скорость потери, мВ/сут</source>
        <translation>Rate of loss, mV/day</translation>
    </message>
    <message>
        <source>Вердикт</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>Тревоги</source>
        <translation>Alarms</translation>
    </message>
    <message>
        <source>на связи</source>
        <translation>live</translation>
    </message>
    <message>
        <source>связь потеряна</source>
        <translation>link lost</translation>
    </message>
    <message>
        <source>не подключена</source>
        <translation>not connected</translation>
    </message>
    <message>
        <source>нет вестей</source>
        <translation>no news</translation>
    </message>
    <message>
        <source>—</source>
        <translation>—</translation>
    </message>
    <message>
        <source>идёт</source>
        <translation>running</translation>
    </message>
    <message>
        <source>окончено</source>
        <translation>ended</translation>
    </message>
    <message>
        <source>нет испытания</source>
        <translation>no test</translation>
    </message>
    <message>
        <source>ГОДЕН</source>
        <translation>PASS</translation>
    </message>
    <message>
        <source>ВНИМАНИЕ</source>
        <translation>WARNING</translation>
    </message>
    <message>
        <source>БРАК</source>
        <translation>FAIL</translation>
    </message>
    <message>
        <source>нет данных</source>
        <translation>no data</translation>
    </message>
    <message>
        <source>предварительно</source>
        <translation>provisional</translation>
    </message>
    <message>
        <source>окончательно</source>
        <translation>final</translation>
    </message>
    <message>
        <source>по пределам лаборатории</source>
        <translation>by the lab&apos;s limits</translation>
    </message>
    <message>
        <source>мин</source>
        <translation>min</translation>
    </message>
    <message>
        <source>ч</source>
        <translation>h</translation>
    </message>
    <message>
        <source>сут</source>
        <translation>d</translation>
    </message>
    <message>
        <source>Обновлено</source>
        <translation>Updated</translation>
    </message>
    <message>
        <source>Нет связи со страницей: данные могут быть устаревшими</source>
        <translation>The page has lost its server: the figures may be out of date</translation>
    </message>
    <message>
        <source>Начало</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Длительность</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>Окончание</source>
        <translation>End</translation>
    </message>
    <message>
        <source>U₀, В</source>
        <translation>U₀, V</translation>
    </message>
    <message>
        <source>ΔU, мВ</source>
        <translation>ΔU, mV</translation>
    </message>
    <message>
        <source>Интервал 95 %, мВ/сут</source>
        <translation>95 % interval, mV/day</translation>
    </message>
    <message>
        <source>Скорость потери, % за 30 сут</source>
        <translation>Rate of loss, % in 30 days</translation>
    </message>
    <message>
        <source>Окно анализа</source>
        <translation>Analysis window, measurements</translation>
    </message>
    <message>
        <source>Пределы ГОДЕН / ВНИМАНИЕ, мВ/сут</source>
        <translation>PASS / WARNING limits, mV/day</translation>
    </message>
    <message>
        <source>Файл результатов</source>
        <translation>Results file</translation>
    </message>
    <message>
        <source>Нет скорости:</source>
        <translation>No rate:</translation>
    </message>
    <message>
        <source>окончено прибором</source>
        <translation>ended by the instrument</translation>
    </message>
    <message>
        <source>остановлено оператором</source>
        <translation>stopped by the operator</translation>
    </message>
    <message>
        <source>Тревоги и журнал</source>
        <translation>Alarms and journal</translation>
    </message>
    <message>
        <source>Событий нет.</source>
        <translation>No events.</translation>
    </message>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Событие</source>
        <translation>Event</translation>
    </message>
    <message>
        <source>Текст</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>тревога</source>
        <translation>alarm</translation>
    </message>
    <message>
        <source>тревога снята</source>
        <translation>alarm cleared</translation>
    </message>
    <message>
        <source>тревога подтверждена</source>
        <translation>alarm acknowledged</translation>
    </message>
    <message>
        <source>журнал</source>
        <translation>journal</translation>
    </message>
    <message>
        <source>Скачать:</source>
        <translation>Download:</translation>
    </message>
    <message>
        <source>t, сут</source>
        <translation>t, d</translation>
    </message>
    <message>
        <source>Выделите область мышью, чтобы увеличить; Shift и перетаскивание сдвигают; двойной щелчок показывает весь тест.</source>
        <translation>Drag over an area to zoom in; Shift and drag to pan; double-click shows the whole test.</translation>
    </message>
    <message>
        <source>Измерения загружаются…</source>
        <translation>Loading the measurements…</translation>
    </message>
    <message>
        <source>Измерений нет.</source>
        <translation>No measurements.</translation>
    </message>
    <message>
        <source>Испытания нет.</source>
        <translation>No such test.</translation>
    </message>
    <message>
        <source>по</source>
        <translation>to</translation>
    </message>
    <message>
        <source>Показать</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>Испытаний:</source>
        <translation>Tests:</translation>
    </message>
    <message>
        <source>Испытаний нет.</source>
        <translation>No tests.</translation>
    </message>
    <message>
        <source>с</source>
        <comment>seconds</comment>
        <translation>s</translation>
    </message>
    <message>
        <source>с</source>
        <comment>from the date</comment>
        <translation>from</translation>
    </message>
</context>
<context>
    <name>ManualAccessGroup</name>
    <message>
        <source> Управление аппаратной частью прибора </source>
        <translation> Instrument hardware control </translation>
    </message>
    <message>
        <source>Пароль:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>Автоматически</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>Вручную</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>неверный код</source>
        <translation>wrong code</translation>
    </message>
</context>
<context>
    <name>MeasuringSwitchGroup</name>
    <message>
        <source> Ключ измерения напряжения на Объекте </source>
        <translation> Object voltage measuring switch </translation>
    </message>
    <message>
        <source>Включить</source>
        <translation>Switch on</translation>
    </message>
    <message>
        <source>Отключить</source>
        <translation>Switch off</translation>
    </message>
    <message>
        <source>Состояние:</source>
        <translation>State:</translation>
    </message>
</context>
<context>
    <name>OperatorPrompts</name>
    <message>
        <source>  Файл результатов саморазряда не удалось сохранить!</source>
        <translation>  The self-discharge results file could not be saved!</translation>
    </message>
    <message>
        <source>  Не удалось загрузить файл результатов саморазряда!</source>
        <translation>  The self-discharge results file could not be loaded!</translation>
    </message>
    <message>
        <source>Выбор файла для сохранения результатов</source>
        <translation>Choose the file to save the results in</translation>
    </message>
    <message>
        <source>Текстовые (*.txt)|*.txt</source>
        <translation>Text files (*.txt)|*.txt</translation>
    </message>
    <message>
        <source>Выбор файла для сохранения графиков</source>
        <translation>Choose the file to save the charts in</translation>
    </message>
    <message>
        <source>  Изображение графиков не удалось сохранить!</source>
        <translation>  The chart picture could not be saved!</translation>
    </message>
    <message>
        <source>Выбор файлов результатов для сравнения</source>
        <translation>Choose results files to compare</translation>
    </message>
    <message>
        <source>Саморазряд</source>
        <translation>Self-discharge</translation>
    </message>
    <message>
        <source>  Файл настроек не удалось открыть! Значения всех параметров будут установлены по умолчанию!</source>
        <translation>  The settings file could not be opened! Every setting takes its default value!</translation>
    </message>
    <message>
        <source>  Не удалось прочитать файл настроек! Значения всех параметров будут установлены по умолчанию!</source>
        <translation>  The settings file could not be read! Every setting takes its default value!</translation>
    </message>
    <message>
        <source>  Файл настроек не удалось перезаписать!</source>
        <translation>  The settings file could not be rewritten!</translation>
    </message>
    <message>
        <source>  Файл настроек Station.ini не удалось сохранить!</source>
        <translation>  The settings file Station.ini could not be saved!</translation>
    </message>
    <message>
        <source>Экспорт результатов</source>
        <translation>Export the results</translation>
    </message>
    <message>
        <source>  Файл экспорта результатов не удалось сохранить!</source>
        <translation>  The results export file could not be saved!</translation>
    </message>
    <message>
        <source>Сохранение отчёта об испытании</source>
        <translation>Save the test report</translation>
    </message>
    <message>
        <source>  Файл отчёта об испытании не удалось сохранить!</source>
        <translation>  The test report file could not be saved!</translation>
    </message>
    <message>
        <source>Рисунок PNG (*.png)|*.png|Рисунок SVG (*.svg)|*.svg|Рисунок BMP (*.bmp)|*.bmp</source>
        <translation>PNG picture (*.png)|*.png|SVG picture (*.svg)|*.svg|BMP picture (*.bmp)|*.bmp</translation>
    </message>
    <message>
        <source>Файл: %1
Причина: %2

С %3 измерения остаются в памяти прибора; станция запишет их, как только файл снова сохранится. Другой файл для них можно выбрать кнопкой «Файл...» на странице «Управление».</source>
        <translation>File: %1
Reason: %2

Since %3 the measurements stay in the instrument&apos;s memory; the station writes them as soon as the file saves again. Another file for them can be chosen with &quot;File...&quot; on the page &quot;Control&quot;.</translation>
    </message>
    <message>
        <source>файл, не прочитанный при запуске, не удалось отложить в копию .bak</source>
        <translation>the file that could not be read at start-up could not be set aside as a .bak copy</translation>
    </message>
    <message>
        <source>нет</source>
        <translation>no</translation>
    </message>
    <message>
        <source>CSV для табличного редактора на этом ПК: «;» и «,» (*.csv)</source>
        <translation>CSV for a spreadsheet on this PC: &quot;;&quot; and &quot;,&quot; (*.csv)</translation>
    </message>
</context>
<context>
    <name>OperatorQuestions</name>
    <message>
        <source> Объекта «%1»</source>
        <translation> of the Object &quot;%1&quot;</translation>
    </message>
    <message>
        <source>без делителя</source>
        <translation>without divider</translation>
    </message>
    <message>
        <source>делителя 1:5</source>
        <translation>of the 1:5 divider</translation>
    </message>
    <message>
        <source>делителя 1:25</source>
        <translation>of the 1:25 divider</translation>
    </message>
    <message>
        <source>делителя 1:125</source>
        <translation>of the 1:125 divider</translation>
    </message>
    <message>
        <source>Конечное напряжение %1 В не ниже напряжения Объекта сейчас, %2 В: прибор закончит тест сразу же.

Всё равно начать тест?</source>
        <translation>The end voltage %1 V is not below the Object&apos;s voltage now, %2 V: the instrument will end the test at once.

Start the test all the same?</translation>
    </message>
    <message>
        <source>Прекратить тест%1?

Прибор остановит тест, файл результатов будет закрыт; записанное в него останется.</source>
        <translation>Stop the test%1?

The instrument stops the test and the results file is closed; what it holds stays.</translation>
    </message>
    <message>
        <source>Файл результатов сейчас не сохраняется: измерения в памяти прибора (%1) будут потеряны.</source>
        <translation>The results file does not save now: the measurements in the instrument&apos;s memory (%1) will be lost.</translation>
    </message>
    <message>
        <source>Идёт тест%1. Закрыть окно?

Прибор продолжит тест сам; измерения он сохранит в своей памяти и отдаст станции при следующем запуске.</source>
        <translation>The test%1 is running. Close the window?

The instrument goes on with the test by itself; it keeps the measurements in its memory and hands them to the station at its next start.</translation>
    </message>
    <message>
        <source>на %1 % больше</source>
        <translation>%1 % larger</translation>
    </message>
    <message>
        <source>на %1 % меньше</source>
        <translation>%1 % smaller</translation>
    </message>
    <message>
        <source>а сейчас он не больше нуля</source>
        <translation>while it is not above zero now</translation>
    </message>
    <message>
        <source>Задать коэффициент %1 %2 ед. АЦП/В? В приборе сейчас %3 ед. АЦП/В: новый %4.

Прибор будет пересчитывать по нему напряжение, и показания изменятся так же.</source>
        <translation>Set the coefficient %1 to %2 ADC units/V? The instrument holds %3 ADC units/V now: the new one is %4.

The instrument converts the voltage by it, and its readings change alike.</translation>
    </message>
</context>
<context>
    <name>PanelRefresh</name>
    <message>
        <source>ВКЛЮЧЕН</source>
        <translation>ON</translation>
    </message>
    <message>
        <source>ОТКЛЮЧЕН</source>
        <translation>OFF</translation>
    </message>
    <message>
        <source>ПРОИЗОШЛО!</source>
        <translation>OCCURRED!</translation>
    </message>
    <message>
        <source>НЕТ</source>
        <translation>NO</translation>
    </message>
    <message>
        <source>РЕГИСТРАТОР САМОРАЗРЯДА</source>
        <translation>SELF-DISCHARGE RECORDER</translation>
    </message>
    <message>
        <source>ИНИЦИАЛИЗАЦИЯ</source>
        <translation>STARTING UP</translation>
    </message>
    <message>
        <source>ПРОСТОЙ</source>
        <translation>IDLE</translation>
    </message>
    <message>
        <source>В РАБОТЕ</source>
        <translation>RUNNING</translation>
    </message>
    <message>
        <source>ИЗМЕРЕНИЕ</source>
        <translation>MEASURING</translation>
    </message>
    <message>
        <source>РУЧНОЙ РЕЖИМ</source>
        <translation>MANUAL MODE</translation>
    </message>
    <message>
        <source>Прибор</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>%1 В</source>
        <translation>%1 V</translation>
    </message>
    <message>
        <source>Соединения НЕТ!</source>
        <translation>NO connection!</translation>
    </message>
    <message>
        <source>IP ПК:</source>
        <translation>PC IP:</translation>
    </message>
    <message>
        <source>ЕСТЬ</source>
        <translation>YES</translation>
    </message>
    <message>
        <source>ВЫПОЛНЯЕТСЯ</source>
        <translation>RUNNING</translation>
    </message>
    <message>
        <source>ВРУЧНУЮ</source>
        <translation>MANUAL</translation>
    </message>
    <message>
        <source>ОСТАНОВЛЕНО</source>
        <translation>STOPPED</translation>
    </message>
    <message>
        <source>Файл не выбран!</source>
        <translation>No file chosen!</translation>
    </message>
    <message>
        <source>переподключение…</source>
        <translation>reconnecting…</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source> В</source>
        <translation> V</translation>
    </message>
    <message>
        <source>%1 сут</source>
        <translation>%1 d</translation>
    </message>
    <message>
        <source>%1 ч</source>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>%1 мин</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1 с</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>Отчёт об испытании на саморазряд</source>
        <translation>Self-discharge test report</translation>
    </message>
    <message>
        <source>Объект</source>
        <translation>Object</translation>
    </message>
    <message>
        <source>не указан</source>
        <translation>not given</translation>
    </message>
    <message>
        <source>Задание</source>
        <translation>Task</translation>
    </message>
    <message>
        <source>не указано</source>
        <translation>not given</translation>
    </message>
    <message>
        <source>Начало испытания</source>
        <translation>Test started</translation>
    </message>
    <message>
        <source>Последнее измерение</source>
        <translation>Last measurement</translation>
    </message>
    <message>
        <source>Прервано пользователем</source>
        <translation>Interrupted by the operator</translation>
    </message>
    <message>
        <source>Длительность</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>Число измерений</source>
        <translation>Measurements</translation>
    </message>
    <message>
        <source>U₀ (первое измерение)</source>
        <translation>U₀ (first measurement)</translation>
    </message>
    <message>
        <source>U (последнее измерение)</source>
        <translation>U (last measurement)</translation>
    </message>
    <message>
        <source>Пропущено строк</source>
        <translation>Lines skipped</translation>
    </message>
    <message>
        <source>В файле нет ни одного измерения: напряжения, их изменение и график не построены.</source>
        <translation>The file holds no measurement: no voltages, no change and no chart.</translation>
    </message>
    <message>
        <source>В файле одно измерение: изменение напряжения и график не построены.</source>
        <translation>The file holds one measurement: no voltage change and no chart.</translation>
    </message>
    <message>
        <source>Нет строки «Начало тестирования» с читаемой датой: время начала и окончания не указано.</source>
        <translation>No readable «Начало тестирования» line: start and end times not given.</translation>
    </message>
    <message>
        <source>Времени начала нет в часовом поясе станции (перевод часов): время начала и окончания не указано.</source>
        <translation>The start time does not exist in the station&apos;s time zone (clock change): start and end times not given.</translation>
    </message>
    <message>
        <source>Файл результатов</source>
        <translation>Results file</translation>
    </message>
    <message>
        <source>Размер и кодировка</source>
        <translation>Size and encoding</translation>
    </message>
    <message>
        <source>%1 байт, %2</source>
        <translation>%1 bytes, %2</translation>
    </message>
    <message>
        <source>Станция</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>«Саморазряд», версия %1</source>
        <translation>«Саморазряд» (self-discharge station), version %1</translation>
    </message>
    <message>
        <source>Отчёт создан</source>
        <translation>Report made</translation>
    </message>
    <message>
        <source>Анализ</source>
        <translation>Analysis</translation>
    </message>
    <message>
        <source>Отчёт об испытании на саморазряд: </source>
        <translation>Self-discharge test report: </translation>
    </message>
    <message>
        <source>График не построен: нужно не меньше двух измерений.</source>
        <translation>No chart: at least two measurements are needed.</translation>
    </message>
    <message>
        <source>Напряжение, В</source>
        <translation>Voltage, V</translation>
    </message>
    <message>
        <source> мВ</source>
        <translation> mV</translation>
    </message>
</context>
<context>
    <name>ResultsLogView</name>
    <message>
        <source>Строки длиннее %1 знаков показаны не целиком; в журнале и в файле они целые. Пока такая строка в окне, правка журнала в нём отключена.</source>
        <translation>Lines longer than %1 characters are shown cut short; in the log and the file they are whole. While such a line is in the box, the log cannot be edited there.</translation>
    </message>
    <message>
        <source>Показаны последние %1 строк журнала; все %2 строк — в файле результатов.</source>
        <translation>The last %1 lines of the log are shown; all %2 lines are in the results file.</translation>
    </message>
</context>
<context>
    <name>ResultsReports</name>
    <message>
        <source>Экспорт записан: %1 и %2</source>
        <translation>Export written: %1 and %2</translation>
    </message>
    <message>
        <source>Отчёт записан: %1</source>
        <translation>Report written: %1</translation>
    </message>
</context>
<context>
    <name>SelfDischargeChart</name>
    <message>
        <source>Время, с</source>
        <translation>Time, s</translation>
    </message>
    <message>
        <source>Время, ч</source>
        <translation>Time, h</translation>
    </message>
    <message>
        <source>Время, сут</source>
        <translation>Time, d</translation>
    </message>
    <message>
        <source>Напряжение, В</source>
        <translation>Voltage, V</translation>
    </message>
    <message>
        <source>U − U₀, мВ</source>
        <translation>U − U₀, mV</translation>
    </message>
    <message>
        <source>авто</source>
        <translation>auto</translation>
    </message>
    <message>
        <source>Нажато: оси следуют за тестом. Нажать: вернуть автоматический масштаб.</source>
        <translation>Down: the axes follow the test. Press: back to the automatic scale.</translation>
    </message>
    <message>
        <source>Время, мин</source>
        <translation>Time, min</translation>
    </message>
    <message>
        <source>Этот тест</source>
        <translation>This test</translation>
    </message>
    <message>
        <source>Аппроксимация</source>
        <translation>Fit</translation>
    </message>
    <message>
        <source>Прогноз</source>
        <translation>Projection</translation>
    </message>
</context>
<context>
    <name>SelfDischargeFigures</name>
    <message>
        <source>Нет измерений</source>
        <translation>No measurements</translation>
    </message>
    <message>
        <source>Недостаточно данных: %1 изм., нужно не меньше %2</source>
        <translation>Not enough data: %1 meas., at least %2 needed</translation>
    </message>
    <message>
        <source>Недостаточно данных: все измерения в один момент времени</source>
        <translation>Not enough data: every measurement at one time</translation>
    </message>
    <message>
        <source>Расчёт...</source>
        <translation>Computing...</translation>
    </message>
    <message>
        <source>Все измерения в пределах выдержки</source>
        <translation>Every measurement lies within the settling time</translation>
    </message>
    <message>
        <source>Первая проверка на %1 ч теста</source>
        <translation>First check at %1 h of the test</translation>
    </message>
</context>
<context>
    <name>StartStopRow</name>
    <message>
        <source>Тестирование Объекта:</source>
        <translation>Object test:</translation>
    </message>
    <message>
        <source>Начать</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Прекратить</source>
        <translation>Stop</translation>
    </message>
</context>
<context>
    <name>StationWindow</name>
    <message>
        <source>РЕГИСТРАТОР САМОРАЗРЯДА</source>
        <translation>SELF-DISCHARGE RECORDER</translation>
    </message>
    <message>
        <source>Управление</source>
        <translation>Control</translation>
    </message>
    <message>
        <source>График U</source>
        <translation>Chart U</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Анализ</source>
        <translation>Analysis</translation>
    </message>
    <message>
        <source>Первый запуск: файла настроек Settings.bin нет, взяты значения по умолчанию</source>
        <translation>First start: there is no settings file Settings.bin, the defaults are used</translation>
    </message>
    <message>
        <source>Результаты не сохраняются, в приборе ждут: %1</source>
        <translation>Results not saved; waiting in the instrument: %1</translation>
    </message>
    <message>
        <source>Файл: %1
Причина: %2
Другой файл можно выбрать кнопкой «Файл...» на странице «Управление».</source>
        <translation>File: %1
Reason: %2
Another file can be chosen with &quot;File...&quot; on the page &quot;Control&quot;.</translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>Напряжение:</source>
        <translation>Voltage:</translation>
    </message>
    <message>
        <source>Состояние:</source>
        <translation>State:</translation>
    </message>
    <message>
        <source>2014г</source>
        <translation>2014</translation>
    </message>
    <message>
        <source>Скорость саморазряда k (страница «Анализ»): «≈» — вердикт предварительный, в цвете вердикта — окончательный</source>
        <translation>Self-discharge rate k (page “Analysis”): “≈” — the verdict is provisional; in the verdict&apos;s colour — final</translation>
    </message>
</context>
<context>
    <name>StoreStatus</name>
    <message>
        <source>Архив: ошибка</source>
        <translation>Archive: error</translation>
    </message>
    <message>
        <source>Архив: выкл.</source>
        <translation>Archive: off</translation>
    </message>
    <message>
        <source>Архив: вкл.</source>
        <translation>Archive: on</translation>
    </message>
    <message>
        <source>База: отказ</source>
        <translation>Database: refused</translation>
    </message>
    <message>
        <source>База: ждут %1</source>
        <translation>Database: %1 waiting</translation>
    </message>
    <message>
        <source>База: на связи</source>
        <translation>Database: connected</translation>
    </message>
    <message>
        <source>База: подкл.</source>
        <translation>Database: connecting</translation>
    </message>
    <message>
        <source>База: нет связи</source>
        <translation>Database: no link</translation>
    </message>
    <message>
        <source>Архив станции не удаётся записать; файл результатов пишется</source>
        <translation>The station archive cannot be written; the results file is written</translation>
    </message>
    <message>
        <source>Архив станции и база данных лаборатории выключены (Station.ini, [store])</source>
        <translation>The station archive and the lab database are off (Station.ini, [store])</translation>
    </message>
    <message>
        <source>Испытания и измерения пишутся в архив станции</source>
        <translation>Tests and measurements are written to the station archive</translation>
    </message>
    <message>
        <source>Подключение к базе данных лаборатории</source>
        <translation>Connecting to the lab database</translation>
    </message>
    <message>
        <source>База данных лаборатории не используется</source>
        <translation>The lab database is not used</translation>
    </message>
    <message>
        <source>База данных лаборатории на связи</source>
        <translation>The lab database is connected</translation>
    </message>
    <message>
        <source>Нет связи с базой данных лаборатории</source>
        <translation>No link to the lab database</translation>
    </message>
    <message>
        <source>: в ней все измерения</source>
        <translation>: it holds every measurement</translation>
    </message>
    <message>
        <source>: %1 изм. ждут в архиве станции</source>
        <translation>: %1 meas. wait in the station archive</translation>
    </message>
</context>
<context>
    <name>TestRunGroup</name>
    <message>
        <source> Управление тестированием Объекта </source>
        <translation> Object test control </translation>
    </message>
</context>
<context>
    <name>TextFile</name>
    <message>
        <source>это не обычный файл</source>
        <translation>this is not a regular file</translation>
    </message>
</context>
</TS>
