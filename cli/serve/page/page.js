// The race-day page: what the endpoints give, shown and kept up to date
// from the event stream. No framework; every text goes in as text.
"use strict";

// Each of the page's words: in English, in Japanese.
const WORDS = {
  title: ["Quillora race day", "Quillora レース当日"],
  races: ["Races", "レース"],
  pick: ["Choose a race", "レースを選んでください"],
  skip: ["Skip to the race", "レースへ移動"],
  win: ["Win", "単勝"],
  bq: ["Bracket quinella", "枠連"],
  q: ["Quinella", "馬連"],
  snapshots: ["Snapshots", "スナップショット"],
  time: ["Announced", "発表時刻"],
  kind: ["Odds", "オッズ"],
  entered: ["Runners", "出走"],
  scratched: ["Scratched", "取消"],
  file: ["File", "ファイル"],
  movers: ["Movers", "オッズの動き"],
  steamers: ["Steamers (backed)", "支持を集めた馬"],
  drifters: ["Drifters", "人気を落とした馬"],
  alerts: ["Alerts", "アラート"],
  none: ["None yet", "まだありません"],
  live: ["Live", "ライブ"],
  offline: ["Reconnecting…", "再接続中…"],
  forecast: ["forecast", "予想"],
  advance: ["advance", "前売り"],
  alertMark: ["alerts", "件のアラート"],
  horse: ["horse", "番"],
  unreadable: ["The database cannot be read: ", "データベースを読めません: "],
  noRaces: ["The database holds no races yet.", "データベースにはまだレースがありません。"],
  newAlert: ["New alert: ", "新しいアラート: "],
  chartOf: ["Chart of ", "チャート: "],
  loading: ["Reading the database…", "データベースを読んでいます…"],
  day: ["Race day", "開催日"],
  latestDay: ["latest", "最新"],
  tableOf: ["odds at ", "オッズ "],
  oddsTable: ["Odds table", "オッズ表"],
};
const LANG = document.documentElement.lang === "ja" ? "ja" : "en";
const T = Object.fromEntries(
  Object.entries(WORDS).map(([key, [en, ja]]) => [key, LANG === "ja" ? ja : en]));
const $ = (id) => document.getElementById(id);

// date: the race day chosen, null for the latest stored.
const state = { races: [], race: null, kind: "win", alerts: [], seen: new Set(), date: null };

function dayQuery() {
  return state.date ? "?date=" + state.date : "";
}

function keyOf(r) {
  return [r.course.code, r.date_raw, r.meeting, r.day, r.race].join("/");
}

function el(tag, attrs, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (k === "class") e.className = v;
    else e.setAttribute(k, v);
  }
  for (const c of children) e.append(c);
  return e;
}

async function get(path) {
  const res = await fetch(path, { headers: { Accept: "application/json" } });
  const body = await res.text();
  if (!res.ok) {
    let why = res.statusText;
    try { why = JSON.parse(body).error || why; } catch (e) { /* not JSON */ }
    throw new Error(why);
  }
  return body;
}

function problem(text) {
  const p = $("problem");
  p.hidden = !text;
  p.textContent = text || "";
}

// A horse or a pair, as the alerts and the movers name them.
function who(a) {
  return a.table === "win" ? a.first + T.horse : a.first + "-" + a.second;
}

function renderRaces() {
  const box = $("races");
  box.replaceChildren();
  if (!state.races.length) {
    box.append(el("p", { class: "none" }, T.noRaces));
    return;
  }
  const alerted = new Map();
  for (const a of state.alerts) alerted.set(keyOf(a), (alerted.get(keyOf(a)) || 0) + 1);
  const byCourse = new Map();
  for (const r of state.races) {
    const name = r.course.name || String(r.course.code);
    if (!byCourse.has(name)) byCourse.set(name, []);
    byCourse.get(name).push(r);
  }
  for (const [course, races] of byCourse) {
    const list = el("div", { role: "list", "aria-label": course });
    box.append(el("div", { class: "course", "aria-hidden": "true" }, course), list);
    for (const r of races) {
      const n = alerted.get(keyOf(r)) || 0;
      const b = el("button", { class: "race", "data-index": r.index, "aria-current": String(state.race === r.index) },
        el("span", { class: "label" }, r.label),
        el("span", { class: "when" }, r.announced || T[r.odds_kind] || ""));
      if (n) b.append(el("span", { class: "mark", "aria-label": n + " " + T.alertMark, title: n + " " + T.alertMark }, "▼" + n));
      b.addEventListener("click", () => choose(r.index));
      list.append(el("div", { role: "listitem" }, b));
    }
  }
}

function renderMovers(doc) {
  for (const side of ["steamers", "drifters"]) {
    const list = $(side);
    list.replaceChildren();
    const rows = doc[side].slice(0, 12);
    if (!rows.length) list.append(el("li", { class: "none" }, T.none));
    for (const m of rows) {
      const sign = m.share_points > 0 ? "+" : "";
      list.append(el("li", {},
        el("span", {}, m.label + " " + who(m) + " "),
        el("span", { class: m.share_points > 0 ? "up" : "down" },
          m.odds_first.toFixed(1) + " → " + m.odds_last.toFixed(1) + " (" + sign + m.share_points.toFixed(2) + " pt)")));
    }
  }
}

function alertItem(a, fresh) {
  const li = el("li", { class: fresh ? "new" : "" },
    el("span", {}, (a.announced || "") + " " + a.label + " "),
    el("span", { class: "what" }, T[a.table === "win" ? "win" : a.table === "quinella" ? "q" : "bq"] + " " + who(a) + " " +
      a.odds_before.toFixed(1) + " → " + a.odds_now.toFixed(1) + " (" + a.change_pct.toFixed(1) + "%)"));
  return li;
}

function renderAlerts(fresh) {
  const list = $("alerts");
  list.replaceChildren();
  if (!state.alerts.length) list.append(el("li", { class: "none" }, T.none));
  for (const a of state.alerts) list.append(alertItem(a, fresh && fresh.has(JSON.stringify(a))));
}

// A pair table of the race's latest snapshot as the viewer lays it out:
// the triangle, first members across, second members down, each cell's
// odds in its colour class.
function renderTable(show, kind) {
  const box = $("odds-table");
  box.replaceChildren();
  box.hidden = kind === "win";
  if (kind === "win") return;
  const race = show.races[0];
  const cells = race[kind] || [];
  const bracket = kind === "bracket_quinella";
  const n = cells.reduce((m, c) => Math.max(m, c.second), 0);
  const at = new Map(cells.map((c) => [c.first + "-" + c.second, c]));
  const table = el("table", { class: "triangle " + kind });
  table.append(el("caption", {}, (bracket ? T.bq : T.q) + " " + T.tableOf + (race.announced || T[race.odds_kind] || "")));
  const head = el("tr", {}, el("td", {}));
  for (let c = 1; c <= (bracket ? n : n - 1); ++c) head.append(el("th", { scope: "col" }, String(c)));
  table.append(el("thead", {}, head));
  const body = el("tbody");
  for (let r = bracket ? 1 : 2; r <= n; ++r) {
    const row = el("tr", {}, el("th", { scope: "row" }, String(r)));
    for (let c = 1; c <= (bracket ? n : n - 1); ++c) {
      const cell = c < r || (bracket && c === r) ? at.get(c + "-" + r) : null;
      if (!cell) { row.append(el("td", { class: "empty" })); continue; }
      const classes = "c-" + cell.colour + (cell.marker ? " " + cell.marker : "");
      row.append(el("td", { class: classes, title: c + "-" + r }, cell.text.trim()));
    }
    body.append(row);
  }
  table.append(body);
  box.append(table);
}

async function loadRace() {
  if (state.race === null) return;
  const index = state.race, kind = state.kind;
  try {
    const [history, svg, show] = await Promise.all([
      get("/api/history?race=" + index).then(JSON.parse),
      get("/api/chart?race=" + index + "&kind=" + kind),
      kind === "win" ? null : get("/api/show?race=" + index).then(JSON.parse),
    ]);
    if (index !== state.race || kind !== state.kind) return;
    const race = history.races[0];
    $("race-heading").textContent = race.label;
    // The chart is the server's own SVG, which names itself for readers.
    $("chart").innerHTML = svg;
    $("chart").setAttribute("aria-label", T.chartOf + race.label);
    renderTable(show, kind);
    const body = $("snapshots").tBodies[0];
    body.replaceChildren();
    for (const s of race.snapshots.slice().reverse())
      body.append(el("tr", {},
        el("td", {}, s.announced || s.announced_raw), el("td", {}, T[s.odds_kind] || s.odds_kind),
        el("td", { class: "n" }, String(s.entered)), el("td", { class: "n" }, String(s.scratched)),
        el("td", {}, s.file)));
  } catch (e) {
    problem(e.message);
  }
}

function choose(index) {
  state.race = index;
  for (const b of document.querySelectorAll(".race"))
    b.setAttribute("aria-current", String(Number(b.dataset.index) === index));
  loadRace();
}

function chooseKind(kind, focus) {
  state.kind = kind;
  for (const t of document.querySelectorAll("#kinds [role=tab]")) {
    const on = t.dataset.kind === kind;
    t.setAttribute("aria-selected", String(on));
    t.tabIndex = on ? 0 : -1;
    if (on && focus) t.focus();
  }
  $("chart").setAttribute("aria-labelledby", "tab-" + kind);
  loadRace();
}

async function loadDay(fresh) {
  try {
    const q = dayQuery();
    const [dates, races, movers, alerts] = await Promise.all([
      get("/api/dates").then(JSON.parse), get("/api/races" + q).then(JSON.parse),
      get("/api/movers" + q).then(JSON.parse), get("/api/alerts" + q).then(JSON.parse),
    ]);
    problem("");
    renderDates(dates);
    state.races = races.races;
    state.alerts = alerts.alerts;
    // A race of another day is left for the first of this one.
    if (!state.races.some((r) => r.index === state.race))
      state.race = state.races.length ? state.races[0].index : null;
    renderRaces();
    renderMovers(movers);
    renderAlerts(fresh);
  } catch (e) {
    problem(T.unreadable + e.message);
    setTimeout(() => loadDay(), 2000);
  }
}

function renderDates(doc) {
  const pick = $("day");
  const chosen = state.date || "";
  pick.replaceChildren(el("option", { value: "" }, T.latestDay + (doc.latest ? " (" + doc.latest + ")" : "")));
  for (const d of doc.dates.slice().reverse()) pick.append(el("option", { value: d }, d));
  pick.value = chosen;
}

// Arrows move within the race list and the tabs, as in a list box.
document.addEventListener("keydown", (e) => {
  const t = e.target;
  if (t.classList && t.classList.contains("race") && (e.key === "ArrowDown" || e.key === "ArrowUp")) {
    const all = [...document.querySelectorAll(".race")];
    const next = all[all.indexOf(t) + (e.key === "ArrowDown" ? 1 : -1)];
    if (next) { next.focus(); next.click(); }
    e.preventDefault();
  } else if (t.getAttribute && t.getAttribute("role") === "tab" && (e.key === "ArrowRight" || e.key === "ArrowLeft")) {
    const tabs = [...document.querySelectorAll("#kinds [role=tab]")];
    const k = (tabs.indexOf(t) + (e.key === "ArrowRight" ? 1 : tabs.length - 1)) % tabs.length;
    chooseKind(tabs[k].dataset.kind, true);
    e.preventDefault();
  }
});

function live() {
  const status = $("live");
  const stream = new EventSource("/api/events");
  let pending = null;
  const fresh = new Set();
  const refresh = () => {
    if (pending) return;
    pending = setTimeout(async () => {
      pending = null;
      const seen = new Set(fresh);
      fresh.clear();
      await loadDay(seen);
      loadRace();
    }, 30);
  };
  stream.onopen = () => { status.className = "on"; status.textContent = T.live; };
  stream.onerror = () => { status.className = "off"; status.textContent = T.offline; };
  stream.addEventListener("stored", refresh);
  stream.addEventListener("alert", (e) => {
    const a = JSON.parse(e.data);
    // Shown at once, and said to those who listen.
    state.alerts.unshift(a);
    fresh.add(JSON.stringify(a));
    renderAlerts(fresh);
    status.textContent = T.newAlert + a.label + " " + who(a);
    refresh();
  });
}

for (const e of document.querySelectorAll("[data-t]")) e.textContent = T[e.dataset.t];
for (const t of document.querySelectorAll("#kinds [role=tab]")) t.addEventListener("click", () => chooseKind(t.dataset.kind));
chooseKind("win");
$("day").addEventListener("change", () => {
  state.date = $("day").value || null;
  loadDay().then(loadRace);
});
$("races").append(el("p", { class: "none" }, T.loading));
loadDay().then(loadRace);
live();
