#include "cli/serve/day.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "cli/model/races.h"
#include "cli/print/fields.h"
#include "cli/print/formats.h"
#include "cli/print/history.h"
#include "winplat/base/sorted_list.h"

namespace qodds::serve {
namespace {

// The writers write to an output function; here each document is made in
// one thread, into the string that thread collects.
thread_local std::string* tSink = nullptr;
bool ToSink(std::string_view bytes) {
    tSink->append(bytes);
    return true;
}

template <class Fn>
std::string Collect(Fn fn) {
    std::string s;
    std::string* before = tSink;
    tSink = &s;
    fn();
    tSink = before;
    return s;
}

Request JsonRequest(double threshold) {
    Request r;
    r.format = Format::Json;
    r.threshold = threshold;
    return r;
}

// Implied share and popularity of each cell of a table with odds: 1/odds
// normalised over those cells, in percent; rank 1 the lowest odds.
struct Standing {
    std::vector<std::optional<double>> odds, share;
    std::vector<int> rank;
};

Standing StandingOf(const odds::RaceRecord& record, odds::OddsTable table) {
    const std::vector<Cell> cells = TableCells(record, table);
    Standing s;
    s.odds.resize(cells.size());
    s.share.resize(cells.size());
    s.rank.assign(cells.size(), 0);
    double sum = 0;
    for (std::size_t k = 0; k < cells.size(); ++k)
        if (const auto v = cells[k].Value(); v && *v > 0) {
            s.odds[k] = v;
            sum += 1.0 / *v;
        }
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (!s.odds[k]) continue;
        s.share[k] = 100.0 / *s.odds[k] / sum;
        int rank = 1;
        for (std::size_t j = 0; j < cells.size(); ++j)
            if (s.odds[j] && *s.odds[j] < *s.odds[k]) ++rank;
        s.rank[k] = rank;
    }
    return s;
}

void PutTime(JsonWriter& j, const char* key, std::optional<int> minutes) {
    j.Key(key);
    if (minutes)
        j.String(ClockText(*minutes));
    else
        j.Null();
}

void PutWho(JsonWriter& j, odds::OddsTable table, int first, int second) {
    j.Key("kind").String(TableKey(table));
    if (table == odds::OddsTable::Win) {
        j.Key("horse").Int(first);
    } else {
        j.Key("pair").BeginArray(true);
        j.Int(first);
        j.Int(second);
        j.EndArray();
    }
}

}  // namespace

void Day::Rebuild(Held& held) {
    HistoryBuilder builder;
    for (const StoredRow& row : held.rows) builder.Add(row.record, row.source);
    HistoryRaces built = builder.Finish();
    auto history = std::make_shared<const RaceHistory>(std::move(built.races.front()));
    held.alerts.clear();
    for (odds::OddsTable table :
         {odds::OddsTable::Win, odds::OddsTable::BracketQuinella, odds::OddsTable::Quinella})
        for (const Line& line : history->Lines(table, threshold_))
            for (int k : line.sharpFalls) {
                const Snapshot& before = history->snapshots[std::size_t(k) - 1];
                const Snapshot& now = history->snapshots[std::size_t(k)];
                DayAlert a;
                a.race = held.index;
                a.snapshotId = held.rows[std::size_t(now.arrival)].id;
                a.table = table;
                a.first = line.first;
                a.second = line.second;
                a.oddsBefore = line.cells[std::size_t(k) - 1].Value().value_or(0);
                a.oddsNow = line.cells[std::size_t(k)].Value().value_or(0);
                a.changePct = line.changePct[std::size_t(k)].value_or(0);
                a.announcedBefore = before.fields.announced;
                a.announced = now.fields.announced;
                held.alerts.push_back(a);
            }
    held.history = std::move(history);
}

std::vector<std::string> Day::Add(const std::vector<StoredRow>& rows) {
    std::vector<std::string> events;
    if (rows.empty()) return events;
    std::unique_lock lock(mutex_);
    std::set<RaceKey> touched;
    std::set<long long> fresh;
    for (const StoredRow& row : rows) {
        if (row.id <= lastId_) continue;
        lastId_ = row.id;
        const RaceKey key = KeyOf(row.record);
        auto [at, added] = races_.try_emplace(key);
        if (added) {
            at->second.index = read_;
            byIndex_[read_] = key;
        }
        ++read_;
        at->second.rows.push_back(row);
        touched.insert(key);
        fresh.insert(row.id);
    }
    for (const RaceKey& key : touched) Rebuild(races_[key]);
    // The snapshots in the order stored, each followed by its alerts.
    for (const StoredRow& row : rows) {
        if (!fresh.count(row.id)) continue;
        const Held& held = races_[KeyOf(row.record)];
        const RaceFields f = ReadRaceFields(row.record);
        std::string s;
        JsonWriter j(s, false);
        j.BeginObject();
        j.Key("event").String("stored");
        j.Key("index").Int(held.index);
        PutRaceKeyJson(j, f);
        j.Key("label").String(Utf8(f.label));
        j.Key("odds_kind").String(OddsKindKey(f.oddsKind));
        PutTime(j, "announced", f.announced);
        j.Key("file").String(ShownFile(row.source.file));
        j.Key("member");
        if (row.source.member.empty())
            j.Null();
        else
            j.String(row.source.member);
        j.Key("record").Int(row.source.record);
        j.EndObject();
        events.push_back(std::move(s));
        for (const DayAlert& a : held.alerts)
            if (a.snapshotId == row.id) events.push_back(AlertJson(*held.history, a, false));
    }
    return events;
}

long long Day::lastId() const {
    std::shared_lock lock(mutex_);
    return lastId_;
}

std::string AlertJson(const RaceHistory& race, const DayAlert& a, bool pretty) {
    std::string s;
    JsonWriter j(s, pretty);
    const RaceFields& f = race.fields();
    j.BeginObject();
    j.Key("event").String("alert");
    j.Key("index").Int(a.race);
    PutRaceKeyJson(j, f);
    j.Key("label").String(Utf8(f.label));
    PutWho(j, a.table, a.first, a.second);
    j.Key("odds_before").Fixed(a.oddsBefore, 1);
    j.Key("odds_now").Fixed(a.oddsNow, 1);
    j.Key("change_pct").Fixed(a.changePct, 1);
    PutTime(j, "announced_before", a.announcedBefore);
    PutTime(j, "announced", a.announced);
    j.Key("minutes");
    if (a.announced && a.announcedBefore && *a.announced >= *a.announcedBefore)
        j.Int(*a.announced - *a.announcedBefore);
    else
        j.Null();
    j.Key("rule").String("threshold");
    j.EndObject();
    return s;
}

std::string Day::RacesJson() const {
    std::shared_lock lock(mutex_);
    std::vector<const Held*> held;
    for (const auto& [key, h] : races_) held.push_back(&h);
    std::sort(held.begin(), held.end(),
              [](const Held* a, const Held* b) { return a->index < b->index; });
    std::stable_sort(held.begin(), held.end(), [](const Held* a, const Held* b) {
        return winplat::ListTextLess(a->history->fields().label, b->history->fields().label);
    });
    const Request r = JsonRequest(threshold_);
    return Collect([&] {
        Out out(ToSink);
        RaceDocument doc(r, out);
        doc.Open();
        doc.Races("races", ListCsvHeader());
        for (const Held* h : held) {
            const Snapshot& latest = h->history->snapshots.back();
            ListData(doc, MakeRace(*latest.record, int(h->index), latest.source, false));
        }
        doc.EndRaces();
        doc.Close();
        out.Finish();
    });
}

std::shared_ptr<const RaceHistory> Day::Race(long long race) const {
    std::shared_lock lock(mutex_);
    const auto key = byIndex_.find(race);
    if (key == byIndex_.end()) return nullptr;
    return races_.at(key->second).history;
}

std::optional<std::string> Day::HistoryJson(long long race) const {
    const auto history = Race(race);
    if (!history) return std::nullopt;
    const Request r = JsonRequest(threshold_);
    std::vector<HistoryRace> one{HistoryRace{*history, race, std::nullopt}};
    return Collect([&] { PrintHistory(r, one, ToSink); });
}

std::optional<std::string> Day::ChartSvg(long long race, odds::OddsTable table,
                                         const ChartWords& words) const {
    const auto history = Race(race);
    if (!history) return std::nullopt;
    if (table == odds::OddsTable::Win) return WinChartSvg(*history, threshold_, words);
    return HeatMapSvg(*history, table, threshold_, words);
}

std::string Day::AlertsJson() const {
    std::shared_lock lock(mutex_);
    struct Given {
        const Held* held;
        const DayAlert* alert;
    };
    std::vector<Given> all;
    for (const auto& [key, h] : races_)
        for (const DayAlert& a : h.alerts) all.push_back({&h, &a});
    // Newest first: by the time announced, then by the order stored.
    std::sort(all.begin(), all.end(), [](const Given& x, const Given& y) {
        const int tx = x.alert->announced.value_or(-1), ty = y.alert->announced.value_or(-1);
        if (tx != ty) return tx > ty;
        return x.alert->snapshotId > y.alert->snapshotId;
    });
    std::string s = "{\n    \"threshold_pct\": ";
    s += Fixed(threshold_, 1);
    s += ",\n    \"alerts\": [";
    for (std::size_t k = 0; k < all.size(); ++k) {
        s += k ? ",\n        " : "\n        ";
        s += AlertJson(*all[k].held->history, *all[k].alert, false);
    }
    s += all.empty() ? "]\n}\n" : "\n    ]\n}\n";
    return s;
}

std::string Day::MoversJson() const {
    std::shared_lock lock(mutex_);
    struct Move {
        const RaceHistory* race;
        int horse;
        double oddsFirst, oddsLast, shareFirst, shareLast;
        int rankFirst, rankLast;
        std::optional<int> from, to;
    };
    std::vector<Move> moves;
    for (const auto& [key, h] : races_) {
        const RaceHistory& race = *h.history;
        if (race.snapshots.size() < 2) continue;
        const Standing a = StandingOf(*race.snapshots.front().record, odds::OddsTable::Win);
        const Standing b = StandingOf(*race.snapshots.back().record, odds::OddsTable::Win);
        for (std::size_t k = 0; k < a.odds.size() && k < b.odds.size(); ++k) {
            // A move too small to show in hundredths of a point is none.
            if (!a.odds[k] || !b.odds[k] || std::abs(*b.share[k] - *a.share[k]) < 0.005) continue;
            moves.push_back(Move{&race, int(k) + 1, *a.odds[k], *b.odds[k], *a.share[k],
                                 *b.share[k], a.rank[k], b.rank[k],
                                 race.snapshots.front().fields.announced,
                                 race.snapshots.back().fields.announced});
        }
    }
    const auto points = [](const Move& m) { return m.shareLast - m.shareFirst; };
    std::string s;
    JsonWriter j(s, true);
    j.BeginObject();
    j.Key("threshold_pct").Fixed(threshold_, 1);
    for (const bool steamers : {true, false}) {
        std::vector<const Move*> side;
        for (const Move& m : moves)
            if ((points(m) > 0) == steamers) side.push_back(&m);
        std::stable_sort(side.begin(), side.end(), [&](const Move* x, const Move* y) {
            return steamers ? points(*x) > points(*y) : points(*x) < points(*y);
        });
        j.Key(steamers ? "steamers" : "drifters").BeginArray();
        for (const Move* m : side) {
            j.BeginObject();
            j.Key("side").String(steamers ? "steamer" : "drifter");
            PutRaceKeyJson(j, m->race->fields());
            j.Key("label").String(Utf8(m->race->fields().label));
            PutWho(j, odds::OddsTable::Win, m->horse, 0);
            const double change = (m->oddsLast - m->oddsFirst) / m->oddsFirst * 100.0;
            j.Key("odds_first").Fixed(m->oddsFirst, 1);
            j.Key("odds_last").Fixed(m->oddsLast, 1);
            j.Key("change_pct").Fixed(change, 1);
            j.Key("share_first_pct").Fixed(m->shareFirst, 2);
            j.Key("share_last_pct").Fixed(m->shareLast, 2);
            j.Key("share_points").Fixed(points(*m), 2);
            j.Key("rank_first").Int(m->rankFirst);
            j.Key("rank_last").Int(m->rankLast);
            PutTime(j, "announced_first", m->from);
            PutTime(j, "announced_last", m->to);
            j.Key("rule");
            if (change < 0 &&
                SharpFall(threshold_)
                    .Fell(OddsPoint{int(m->oddsLast * 10 + 0.5), odds::OddsMarker::None}, change))
                j.String("threshold");
            else
                j.Null();
            j.EndObject();
        }
        j.EndArray();
    }
    j.EndObject();
    s += "\n";
    return s;
}

}  // namespace qodds::serve
