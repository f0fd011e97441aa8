/*
 * Turns stored snapshots and alerts into one-line JSON events as they come in, and into JSON
 * documents and SVG charts when asked. Add files each row under its race and notes its place by
 * snapshot id; AddAlerts looks up an alert's two snapshots there, so they have to be added first.
 * Those two hold mutex_ alone, while readers share it. A second lock, built_, is taken after
 * mutex_ and guards the cached histories, which readers fill and Add drops. Documents are gathered
 * through a thread-local string, so readers in several threads don't mix.
 */
#include "cli/serve/day.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "cli/model/movers.h"
#include "cli/model/races.h"
#include "cli/print/alerts.h"
#include "cli/print/fields.h"
#include "cli/print/formats.h"
#include "cli/print/history.h"
#include "cli/print/movers.h"
#include "winplat/base/sorted_list.h"

namespace qodds::serve {
namespace {

// The writers write to an output function; here each document is made in
// one thread, into the string that thread collects.
thread_local std::string* tSink = nullptr;
// Needs a Collect running in this thread, since tSink is null outside one.
bool ToSink(std::string_view bytes) {
    tSink->append(bytes);
    return true;
}

template <class Fn>
std::string Collect(Fn fn) {
    std::string s;
    // The sink in use is put back afterwards, so a Collect inside another leaves the outer string
    // as the target again.
    std::string* before = tSink;
    tSink = &s;
    fn();
    tSink = before;
    return s;
}

void PutTime(JsonWriter& j, const char* key, std::optional<int> minutes) {
    j.Key(key);
    if (minutes)
        j.String(ClockText(*minutes));
    else
        j.Null();
}

// The history's order of a race's snapshots: forecast odds first, then by
// announcement, creation date and the order stored.
auto OrderOf(const StoredRow& row) {
    namespace f = odds::field;
    const odds::RaceRecord& r = row.record;
    const bool forecast = *r.at(f::kOddsKind) == '0';
    // A forecast's announced time is left out as 0, so forecasts sort among themselves by creation
    // date and id: (0, 0, created, id) comes before any (1, announced, created, id). The id comes
    // last, so two snapshots with different ids never compare equal.
    return std::make_tuple(forecast ? 0 : 1,
                           forecast ? 0 : odds::ReadNumField(r.at(f::kAnnounced), 4),
                           odds::ReadNumField(r.at(f::kCreated), 8), row.id);
}

std::vector<AlertRule> RulesOfText(const std::string& text) {
    std::vector<AlertRule> rules;
    for (AlertRule rule : {AlertRule::Threshold, AlertRule::SharePoints, AlertRule::PerMinute,
                           AlertRule::RankJump}) {
        const std::string key = RuleKey(rule);
        // For "x,y", end is 1 and then 3, the text's size when no comma is left; p goes 0, 2 and
        // 4, which ends the loop.
        for (std::size_t p = 0; p <= text.size();) {
            const std::size_t end = std::min(text.find(',', p), text.size());
            if (text.compare(p, end - p, key) == 0) rules.push_back(rule);
            p = end + 1;
        }
    }
    return rules;
}

// The list and the history as those commands write them by default; the
// movers by the rules serve was given, as movers takes them.
Request JsonOf(double threshold) {
    Request r;
    r.format = Format::Json;
    r.threshold = threshold;
    return r;
}

Request JsonOf(const Request& given) {
    Request r = given;
    r.format = Format::Json;
    return r;
}

// A document of races as list and show write it: each race's data, put by
// data, inside the document's races.
template <class Fn>
std::string RacesDocument(const Request& r, const std::string& csvHeader, Fn data) {
    return Collect([&] {
        Out out(ToSink);
        RaceDocument doc(r, out);
        doc.Open();
        doc.Races("races", csvHeader);
        data(doc);
        doc.EndRaces();
        doc.Close();
        // Finish has to come inside Collect, while tSink still points at its string.
        out.Finish();
    });
}

// An event's first fields: what it tells, and the race it is of, by its
// index and key, with its label.
void BeginEvent(JsonWriter& j, const char* event, long long index, const RaceFields& f) {
    j.BeginObject();
    j.Key("event").String(event);
    j.Key("index").Int(index);
    PutRaceKeyJson(j, f);
    j.Key("label").String(Utf8(f.label));
}

}  // namespace

// 2026, 11 and 14 give 20261114, so plain integer order is date order.
RaceDate DateOf(const RaceKey& k) { return k.year * 10000 + k.month * 100 + k.dayOfMonth; }

std::optional<RaceDate> ParseRaceDate(const std::string& text) {
    std::string digits;
    for (std::size_t k = 0; k < text.size(); ++k) {
        // A dash passes only as the fifth or eighth character of a text of ten; with the eight
        // digits asked for below, that leaves just the two forms.
        if (text[k] >= '0' && text[k] <= '9')
            digits += text[k];
        else if (!(text[k] == '-' && (k == 4 || k == 7) && text.size() == 10))
            return std::nullopt;
    }
    if (digits.size() != 8) return std::nullopt;
    // Eight digits fit an int, so stoi can't overflow. For 20261114, d / 100 % 100 is 11 and d %
    // 100 is 14.
    const int d = std::stoi(digits);
    if (d / 100 % 100 < 1 || d / 100 % 100 > 12 || d % 100 < 1 || d % 100 > 31) return std::nullopt;
    return d;
}

Day::Day(const Request& request) : request_(request), rules_(RulesOf(request)) {}

// The caller holds mutex_, at least shared, so the rows stay still; built_ keeps two readers from
// filling the same cache at once. The pointer returned keeps its history alive after Add resets
// held.history.
std::shared_ptr<const RaceHistory> Day::HistoryOf(const Held& held) const {
    std::lock_guard lock(built_);
    if (!held.history) {
        HistoryBuilder builder;
        for (const StoredRow& row : held.rows) builder.Add(row.record, row.source);
        held.history =
            std::make_shared<const RaceHistory>(std::move(builder.Finish().races.front()));
    }
    return held.history;
}

std::vector<std::string> Day::Add(const std::vector<StoredRow>& rows) {
    std::vector<std::string> events;
    if (rows.empty()) return events;
    // One exclusive lock for the whole batch, so a reader sees all of it or none.
    std::unique_lock lock(mutex_);
    for (const StoredRow& row : rows) {
        // Ids must rise: a row at or below the last one taken is dropped, so handing the same rows
        // in twice adds nothing.
        if (row.id <= lastId_) continue;
        lastId_ = row.id;
        const RaceKey key = KeyOf(row.record);
        auto [at, added] = races_.try_emplace(key);
        Held& held = at->second;
        if (added) {
            // The index counts rows, not races: when rows of races A, A, B come first, A has index
            // 0 and B has 2.
            held.index = read_;
            held.date = DateOf(key);
            byIndex_[read_] = key;
        }
        ++read_;
        held.rows.push_back(row);
        // For a race's first row latest is 0, the row itself, and the test is false. Later a row
        // takes over only when it sorts after the present latest, so a forecast stored late
        // doesn't displace other odds.
        if (OrderOf(held.rows[held.latest]) < OrderOf(row)) held.latest = held.rows.size() - 1;
        byId_[row.id] = {key, held.rows.size() - 1};
        {
            // Built again when a page asks, not for the event.
            std::lock_guard built(built_);
            held.history.reset();
        }
        // The event is the snapshot's own fields, as watch tells it.
        const RaceFields f = ReadRaceFields(row.record);
        std::string s;
        JsonWriter j(s, false);
        BeginEvent(j, "stored", held.index, f);
        j.Key("odds_kind").String(OddsKindKey(f.oddsKind));
        PutTime(j, "announced", f.announced);
        PutSourceJson(j, row.source);
        j.EndObject();
        events.push_back(std::move(s));
    }
    return events;
}

std::vector<std::string> Day::AddAlerts(const std::vector<StoredAlert>& alerts) {
    std::vector<std::string> events;
    if (alerts.empty()) return events;
    std::unique_lock lock(mutex_);
    for (const StoredAlert& a : alerts) {
        const Alert& kept = a.kept;
        const auto id =
            std::make_tuple(a.after, a.before, int(kept.table), kept.first, kept.second);
        // An alert handed in again is dropped here; its two snapshots, its table and its horse or
        // pair identify it.
        if (given_.count(id)) continue;
        const auto after = byId_.find(a.after), before = byId_.find(a.before);
        // An alert passed over here isn't put in given_, so it can still be taken when it is
        // handed in again.
        if (after == byId_.end() || before == byId_.end()) continue;
        Held& held = races_.at(after->second.first);
        const StoredRow& now = held.rows[after->second.second];
        const StoredRow& was = races_.at(before->second.first).rows[before->second.second];
        // Measured again from the two snapshots, as the watch measured it,
        // so that the event has every field of the watch's own line; the
        // rules are those the watch found met.
        AlertRules measure;
        measure.tables = {kept.table};
        // When it cannot be measured again, the figures the watch kept.
        Alert alert = kept;
        for (const Alert& m : MovesBetween(was.record, now.record, measure))
            if (m.first == kept.first && m.second == kept.second) alert = m;
        // Put in for both cases, measured or kept, from the text the watch stored.
        alert.rules = RulesOfText(a.rules);
        const RaceFields fb = ReadRaceFields(was.record), fn = ReadRaceFields(now.record);
        std::string s;
        JsonWriter j(s, false);
        BeginEvent(j, "alert", held.index, fn);
        j.Key("table").String(TableKey(kept.table));
        // A win alert is about one horse, so 0 is passed as its second number whatever was stored.
        PutWhoJson(j, kept.first, kept.table == odds::OddsTable::Win ? 0 : kept.second);
        PutAlertJson(j, alert);
        PutTime(j, "announced_before", fb.announced);
        PutTime(j, "announced", fn.announced);
        j.Key("file").String(ShownFile(now.source.file));
        j.Key("given_at").String(a.givenAt);
        j.EndObject();
        given_.insert(id);
        ++held.alerts;
        alertsAfter_ = std::max(alertsAfter_, a.after);
        alerts_.push_back(Given{after->second.first, a, fn.announced, s});
        events.push_back(std::move(s));
    }
    return events;
}

long long Day::lastId() const {
    std::shared_lock lock(mutex_);
    return lastId_;
}

long long Day::alertsAfter() const {
    std::shared_lock lock(mutex_);
    return alertsAfter_;
}

std::vector<RaceDate> Day::Dates() const {
    std::shared_lock lock(mutex_);
    std::set<RaceDate> dates;
    for (const auto& [key, h] : races_) dates.insert(h.date);
    return {dates.begin(), dates.end()};
}

// Takes no lock itself: Dates does, and locking a shared_mutex twice in one thread is undefined.
std::optional<RaceDate> Day::Latest() const {
    const std::vector<RaceDate> dates = Dates();
    if (dates.empty()) return std::nullopt;
    return dates.back();
}

// Called with mutex_ held. With no races the day is 0, and HeldOn then finds nothing.
RaceDate Day::DayOf(std::optional<RaceDate> date) const {
    if (date) return *date;
    RaceDate latest = 0;
    for (const auto& [key, h] : races_) latest = std::max(latest, h.date);
    return latest;
}

// The pointers lead into races_ and are good only while the caller keeps mutex_.
std::vector<const Day::Held*> Day::HeldOn(RaceDate day) const {
    std::vector<const Held*> held;
    for (const auto& [key, h] : races_)
        if (h.date == day) held.push_back(&h);
    std::sort(held.begin(), held.end(),
              [](const Held* a, const Held* b) { return a->index < b->index; });
    return held;
}

std::string Day::DatesJson() const {
    const std::vector<RaceDate> dates = Dates();
    const auto iso = [](RaceDate d) {
        return IsoDate(CalendarDate{d / 10000, d / 100 % 100, d % 100});
    };
    std::string s;
    JsonWriter j(s, true);
    j.BeginObject();
    j.Key("latest");
    if (dates.empty())
        j.Null();
    else
        j.String(iso(dates.back()));
    j.Key("dates").BeginArray(true);
    for (RaceDate d : dates) j.String(iso(d));
    j.EndArray();
    j.EndObject();
    return s + "\n";
}

std::string Day::RacesJson(std::optional<RaceDate> date) const {
    std::shared_lock lock(mutex_);
    const std::vector<const Held*> held = HeldOn(DayOf(date));
    std::vector<RaceFields> fields;
    for (const Held* h : held) fields.push_back(ReadRaceFields(h->rows[h->latest].record));
    std::vector<std::size_t> order(held.size());
    // Indices are sorted, not the races, so that held and fields stay matched; equal labels keep
    // the order read.
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return winplat::ListTextLess(fields[a].label, fields[b].label);
    });
    return RacesDocument(JsonOf(request_.threshold), ListCsvHeader(), [&](RaceDocument& doc) {
        for (std::size_t k : order) {
            const StoredRow& latest = held[k]->rows[held[k]->latest];
            ListData(doc, MakeRace(latest.record, int(held[k]->index), latest.source, false));
        }
    });
}

std::shared_ptr<const RaceHistory> Day::Race(long long race) const {
    std::shared_lock lock(mutex_);
    const auto key = byIndex_.find(race);
    if (key == byIndex_.end()) return nullptr;
    return HistoryOf(races_.at(key->second));
}

std::optional<std::string> Day::HistoryJson(long long race) const {
    // Race drops its locks on return; the history is const and shared, so it is printed without
    // holding up Add.
    const auto history = Race(race);
    if (!history) return std::nullopt;
    const Request r = JsonOf(request_.threshold);
    std::vector<HistoryRace> one{HistoryRace{*history, race, std::nullopt}};
    return Collect([&] { PrintHistory(r, one, ToSink); });
}

std::optional<std::string> Day::ShowJson(long long race) const {
    std::shared_lock lock(mutex_);
    const auto key = byIndex_.find(race);
    if (key == byIndex_.end()) return std::nullopt;
    // The lock is kept until the document is written, since held and latest refer into races_.
    const Held& held = races_.at(key->second);
    const StoredRow& latest = held.rows[held.latest];
    return RacesDocument(JsonOf(request_.threshold), ShowCsvHeader(), [&](RaceDocument& doc) {
        ShowData(doc, MakeRace(latest.record, int(held.index), latest.source), std::nullopt,
                 PayoutRates{});
    });
}

std::optional<std::string> Day::ChartSvg(long long race, odds::OddsTable table,
                                         const ChartWords& words) const {
    const auto history = Race(race);
    if (!history) return std::nullopt;
    if (table == odds::OddsTable::Win) return WinChartSvg(*history, request_.threshold, words);
    return HeatMapSvg(*history, table, request_.threshold, words);
}

std::string Day::AlertsJson(std::optional<RaceDate> date) const {
    std::shared_lock lock(mutex_);
    const RaceDate day = DayOf(date);
    std::vector<const Given*> all;
    for (const Given& g : alerts_)
        if (DateOf(g.key) == day) all.push_back(&g);
    // Newest first: by the time announced, then by the order stored.
    std::stable_sort(all.begin(), all.end(), [](const Given* x, const Given* y) {
        // Minute 610 comes before 600, and an alert without a time counts as -1 and comes last. At
        // the same minute the higher snapshot id leads.
        const int tx = x->announced.value_or(-1), ty = y->announced.value_or(-1);
        if (tx != ty) return tx > ty;
        return x->stored.after > y->stored.after;
    });
    std::string s = "{\n    \"alerts\": [";
    for (std::size_t k = 0; k < all.size(); ++k) {
        s += k ? ",\n        " : "\n        ";
        s += all[k]->json;
    }
    s += all.empty() ? "]\n}\n" : "\n    ]\n}\n";
    return s;
}

std::string Day::MoversJson(std::optional<RaceDate> date) const {
    // Histories are copied out under the lock, so the board is worked out with Add free to run.
    std::vector<RaceHistory> races;
    {
        std::shared_lock lock(mutex_);
        for (const Held* h : HeldOn(DayOf(date))) races.push_back(*HistoryOf(*h));
    }
    // As movers makes its board of the same races.
    const MoversBoard board = FindMovers(races, rules_, request_.since);
    const Request r = JsonOf(request_);
    return Collect([&] {
        Out out(ToSink);
        RaceDocument doc(r, out);
        MoversData(doc, board);
        out.Finish();
    });
}

}  // namespace qodds::serve
