'use strict';
// The lab's pages: the stations now, one test, the past tests. Every text comes from
// the server in the page's language; numbers are formatted here.

const T = JSON.parse(document.getElementById('texts').textContent);
const LANG = document.documentElement.lang === 'en' ? 'en' : 'ru';
const LOCALE = LANG === 'en' ? 'en-GB' : 'ru-RU';
const formats = new Map();

function fixed(value, digits) {
  if (value === null || value === undefined || !Number.isFinite(value)) return '—';
  if (!formats.has(digits)) {
    formats.set(digits, new Intl.NumberFormat(LOCALE, {minimumFractionDigits: digits, maximumFractionDigits: digits}));
  }
  return formats.get(digits).format(value);
}

function duration(seconds) {
  if (seconds === null || seconds === undefined || !Number.isFinite(seconds)) return '—';
  const s = Math.max(0, Math.floor(seconds));
  if (s < 60) return `${s} ${T.unit_s}`;
  if (s < 3600) return `${Math.floor(s / 60)} ${T.unit_min}`;
  if (s < 86400) return `${Math.floor(s / 3600)} ${T.unit_h} ${Math.floor((s % 3600) / 60)} ${T.unit_min}`;
  return `${Math.floor(s / 86400)} ${T.unit_d} ${Math.floor((s % 86400) / 3600)} ${T.unit_h}`;
}

function dateTime(iso) {
  if (!iso) return '—';
  return new Date(iso).toLocaleString(LOCALE);
}

function el(tag, properties, ...children) {
  const node = document.createElement(tag);
  Object.assign(node, properties || {});
  for (const child of children) node.append(child);
  return node;
}

function fillTexts() {
  for (const node of document.querySelectorAll('[data-text]')) node.textContent = T[node.dataset.text] || '';
  const other = LANG === 'en' ? 'ru' : 'en';
  const language = document.getElementById('language');
  if (language) language.href = `?lang=${other}`;
}

async function getJson(url) {
  const response = await fetch(url, {cache: 'no-store'});
  if (!response.ok) {
    const text = (await response.text()).trim();
    throw new Error(text || String(response.status));
  }
  return response.json();
}

function showNotice(id, text) {
  const node = document.getElementById(id);
  if (!node) return;
  node.hidden = !text;
  if (text) node.textContent = text;
}

// Server-sent events; the page says so while they are not coming.
function follow(handlers) {
  const source = new EventSource('/events');
  source.onopen = () => showNotice('live', '');
  source.onerror = () => showNotice('live', T.live_lost);
  for (const [name, handler] of Object.entries(handlers)) {
    source.addEventListener(name, (event) => handler(JSON.parse(event.data || '{}')));
  }
  return source;
}

function verdictText(figures) {
  if (!figures || !figures.verdict) return T.verdict_none;
  return T[`verdict_${figures.verdict}`];
}

function verdictNote(figures) {
  if (!figures || !figures.verdict) return '';
  let note = figures.final ? T.final : T.provisional;
  if (!figures.fromStation) note += `, ${T.lab_limits}`;
  return note;
}

function rateText(figures) {
  if (!figures || figures.rate === null) return '—';
  let text = fixed(figures.rate, 2);
  if (figures.rateLow !== null && figures.rateHigh !== null) {
    text += ` (${fixed(figures.rateLow, 2)} … ${fixed(figures.rateHigh, 2)})`;
  }
  return text;
}

// ---- the lab: one row a station, most urgent first
function linkText(station) {
  const text = T[`link_${station.link}`] || T.link_unknown;
  if ((station.link === 'lost' || station.link === 'silent') && station.linkSeconds !== null) {
    return `${text} ${duration(station.linkSeconds)}`;
  }
  return text;
}

function testState(station) {
  const test = station.test;
  if (!test) return T.state_idle;
  const state = station.running ? T.state_running : T.state_ended;
  return test.lastDays !== null ? `${state}, ${duration(test.lastDays * 86400)}` : state;
}

function alarmsText(station) {
  if (station.alarms === undefined) return '—';
  const kinds = station.alarmKinds || [];
  return kinds.length ? `${station.alarms} (${kinds.join(', ')})` : String(station.alarms);
}

function stationRow(station) {
  const test = station.test;
  const figures = station.figures;
  const name = test ? el('a', {href: `/test/${test.id}`, textContent: station.name}) : station.name;
  const verdict = el('td', {className: `verdict verdict-${figures.verdict || 'none'}`},
    el('span', {className: 'verdict-word', textContent: verdictText(figures)}));
  const note = verdictNote(figures);
  if (note) verdict.append(el('span', {className: 'note', textContent: ` ${note}`}));
  const row = el('tr', {className: `urgency-${station.urgency} link-${station.link}`},
    el('td', {className: 'station'}, name),
    el('td', {textContent: test ? test.object : '—'}),
    el('td', {className: 'link', textContent: linkText(station)}),
    el('td', {className: 'state', textContent: testState(station)}),
    el('td', {className: 'number count', textContent: test ? fixed(test.measurements, 0) : '—'}),
    el('td', {className: 'number volts', textContent: test ? fixed(test.lastVolts, 3) : '—'}),
    el('td', {className: 'rate', textContent: rateText(figures)}),
    verdict,
    el('td', {className: 'number alarms', textContent: alarmsText(station)}));
  row.dataset.station = station.id;
  row.dataset.link = station.link;
  row.dataset.verdict = figures.verdict || '';
  row.dataset.final = String(figures.final);
  row.dataset.running = String(station.running);
  row.dataset.count = test ? String(test.measurements) : '0';
  return row;
}

function startLab() {
  const body = document.querySelector('#stations tbody');
  let pending = false;
  async function load() {
    pending = false;
    try {
      const lab = await getJson('/api/lab');
      body.replaceChildren(...lab.stations.map(stationRow));
      document.getElementById('empty').hidden = lab.stations.length > 0 || !lab.storeOpen;
      showNotice('store', lab.storeOpen ? (lab.keepsStatus ? '' : T.store_no_status)
                                        : `${T.store_problem} ${lab.storeProblem}`);
      document.getElementById('updated').textContent = new Date().toLocaleTimeString(LOCALE);
      document.body.dataset.loaded = String(Number(document.body.dataset.loaded || 0) + 1);
    } catch (error) {
      showNotice('store', `${T.store_problem} ${error.message}`);
    }
  }
  const soon = () => {
    if (!pending) {
      pending = true;
      setTimeout(load, 150);
    }
  };
  follow({lab: soon});
  // "For how long" and "no news" move on without any event.
  setInterval(load, 5000);
  load();
}

// ---- one test: its figures, its chart, its events and downloads
function figureRows(detail) {
  const test = detail.test;
  const figures = detail.figures;
  const analysis = detail.analysis;
  const rows = [
    [T.fig_station, test.station],
    [T.col_object, test.object],
    [T.fig_started, dateTime(test.started)],
    [T.fig_duration, test.lastDays !== null ? duration(test.lastDays * 86400) : '—'],
    [T.fig_end, test.ended ? `${dateTime(test.ended)} (${T[`end_${test.endReason || 'unknown'}`]})` : T.state_running],
    [T.fig_count, fixed(test.measurements, 0)],
    [T.fig_u0, fixed(test.firstVolts, 3)],
    [T.fig_u, fixed(test.lastVolts, 3)],
    [T.fig_loss, fixed(analysis.lossMillivolts, 1)],
    [T.fig_rate, figures.rate !== null ? fixed(figures.rate, 2) : `${T.fig_rate_problem} ${analysis.rateProblem}`],
    [T.fig_interval, figures.rateLow !== null ? `${fixed(figures.rateLow, 2)} … ${fixed(figures.rateHigh, 2)}` : '—'],
    [T.fig_rate_percent, fixed(analysis.ratePercentPer30Days, 2)],
    [T.fig_window, `${fixed(analysis.windowMeasurements, 0)}`],
    [T.fig_verdict, `${verdictText(figures)} ${verdictNote(figures) ? `(${verdictNote(figures)})` : ''}`],
    [T.fig_limits, `${fixed(figures.passLimit, 2)} / ${fixed(figures.warningLimit, 2)}`],
    [T.fig_results_file, test.resultsFile || '—'],
  ];
  return rows.map(([label, value], index) => {
    const row = el('tr', {}, el('th', {textContent: label}), el('td', {textContent: value}));
    if (label === T.fig_verdict) row.className = `verdict verdict-${figures.verdict || 'none'}`;
    row.dataset.row = String(index);
    return row;
  });
}

function eventRow(event) {
  const kind = T[`ev_${event.kind}`] || event.kind;
  const row = el('tr', {className: `event-${event.kind}`},
    el('td', {textContent: dateTime(event.at)}),
    el('td', {textContent: event.alarm ? `${kind}: ${event.alarm}` : kind}),
    el('td', {textContent: event.text}));
  return row;
}

// The measurements as [days, volts], with a break where more than three periods are missing.
function chartRows(values, into) {
  const last = into.length ? into[into.length - 1] : null;
  let previous = last ? last[0] : null;
  for (let i = 0; i + 1 < values.length; i += 2) {
    const days = values[i];
    if (previous !== null && days <= previous) continue;
    into.push([days, values[i + 1]]);
    previous = days;
  }
  return into;
}

function withGaps(rows) {
  if (rows.length < 4) return rows;
  const steps = [];
  for (let i = 1; i < rows.length; i += Math.max(1, Math.floor(rows.length / 1000))) steps.push(rows[i][0] - rows[i - 1][0]);
  steps.sort((a, b) => a - b);
  const period = steps[Math.floor(steps.length / 2)];
  if (!(period > 0)) return rows;
  const out = [];
  for (let i = 0; i < rows.length; ++i) {
    if (i > 0 && rows[i][0] - rows[i - 1][0] > 3 * period) out.push([(rows[i][0] + rows[i - 1][0]) / 2, null]);
    out.push(rows[i]);
  }
  return out;
}

// The points after a cursor the last answer gave ("segment.ticks"); all of them without one.
async function fetchPoints(id, cursor) {
  const response = await fetch(`/api/tests/${id}/points${cursor ? `?after=${cursor}` : ''}`, {cache: 'no-store'});
  if (!response.ok) throw new Error(String(response.status));
  return {values: new Float64Array(await response.arrayBuffer()), next: response.headers.get('X-Points-Next')};
}

function startTest() {
  const id = location.pathname.split('/')[2];
  const state = document.getElementById('chart-state');
  let rows = [];
  let chart = null;
  let started = null;
  for (const [kind, file] of [['csv', 'test.csv'], ['json', 'test.json'], ['pdf', 'report.pdf']]) {
    document.getElementById(`download-${kind}`).href = `/api/tests/${id}/${file}`;
  }

  async function loadDetail() {
    try {
      const detail = await getJson(`/api/tests/${id}`);
      started = detail.test.started ? new Date(detail.test.started) : null;
      document.getElementById('title').textContent = `${detail.test.object} — ${detail.test.station}`;
      document.title = `${detail.test.object} — ${detail.test.station}`;
      document.querySelector('#figures tbody').replaceChildren(...figureRows(detail));
      document.querySelector('#events tbody').replaceChildren(...detail.events.map(eventRow));
      document.getElementById('no-events').hidden = detail.events.length > 0;
      showNotice('missing', '');
    } catch (error) {
      showNotice('missing', error.message);
    }
  }

  function timeText(days) {
    let text = `${fixed(days, 4)} ${T.unit_d}`;
    if (started) text += ` (${new Date(started.getTime() + days * 86400000).toLocaleString(LOCALE)})`;
    return text;
  }

  let cursor = null;
  let loading = null;
  async function loadPoints() {
    // One read at a time: a measurement announced while one runs is in the next.
    if (loading) {
      loading.again = true;
      return;
    }
    loading = {again: false};
    let answer;
    try {
      answer = await fetchPoints(id, cursor);
    } catch (error) {
      state.textContent = error.message;
      loading = null;
      return;
    }
    const again = loading.again;
    loading = null;
    if (again) setTimeout(loadPoints, 0);
    if (answer.next) cursor = answer.next;
    const values = answer.values;
    const before = rows.length;
    chartRows(values, rows);
    if (!rows.length) {
      state.textContent = T.chart_empty;
      return;
    }
    if (rows.length === before && chart) return;
    state.hidden = true;
    const file = withGaps(rows);
    if (!chart) {
      chart = new Dygraph(document.getElementById('chart'), file, {
        labels: [T.chart_x, T.chart_y],
        xlabel: T.chart_x,
        ylabel: T.chart_y,
        legend: 'follow',
        showRangeSelector: true,
        connectSeparatedPoints: false,
        drawPoints: rows.length < 2000,
        colors: ['#1f4fa0'],
        axes: {
          x: {valueFormatter: timeText},
          y: {valueFormatter: (v) => `${fixed(v, 3)} V`.replace(' V', LANG === 'en' ? ' V' : ' В')},
        },
      });
      window.labChart = chart;
    } else {
      chart.updateOptions({file});
    }
    document.body.dataset.points = String(rows.length);
  }

  follow({test: (event) => {
    if (event.id === id) {
      loadPoints();
      loadDetail();
    }
  }});
  loadDetail();
  loadPoints();
}

// ---- the past tests, filtered as station-report --list filters them
function testRow(test) {
  return el('tr', {},
    el('td', {textContent: dateTime(test.started)}),
    el('td', {}, el('a', {href: `/test/${test.id}`, textContent: test.object || '—'})),
    el('td', {textContent: test.station}),
    el('td', {textContent: test.lastDays !== null ? duration(test.lastDays * 86400) + (test.ended ? '' : ` (${T.state_running})`) : '—'}),
    el('td', {className: 'number', textContent: fixed(test.measurements, 0)}),
    el('td', {className: 'number', textContent: fixed(test.firstVolts, 3)}),
    el('td', {className: 'number', textContent: fixed(test.lastVolts, 3)}));
}

function startTests() {
  const form = document.getElementById('filter');
  const parameters = new URLSearchParams(location.search);
  for (const name of ['object', 'station', 'since', 'until']) form.elements[name].value = parameters.get(name) || '';
  async function load() {
    const query = new URLSearchParams();
    for (const name of ['object', 'station', 'since', 'until']) {
      const value = form.elements[name].value.trim();
      if (value) query.set(name, value);
    }
    history.replaceState(null, '', query.toString() ? `?${query}` : location.pathname);
    try {
      const list = await getJson(`/api/tests?${query}`);
      document.querySelector('#tests tbody').replaceChildren(...list.tests.map(testRow));
      document.getElementById('count').textContent = String(list.tests.length);
      showNotice('store', list.tests.length ? '' : T.tests_none);
    } catch (error) {
      showNotice('store', `${T.store_problem} ${error.message}`);
    }
  }
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    load();
  });
  load();
}

fillTexts();
({lab: startLab, test: startTest, tests: startTests})[document.body.dataset.page]();
