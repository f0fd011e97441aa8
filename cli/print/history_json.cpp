// The history in JSON and JSON Lines: per table, each horse or pair along
// the snapshots, its rows of numbers written in place.
#include <algorithm>
#include <vector>

#include "cli/model/market.h"
#include "cli/model/races.h"
#include "cli/print/alerts.h"
#include "cli/print/fields.h"
#include "cli/print/formats.h"
#include "cli/print/history_writers.h"

namespace qodds::history_print {
namespace {

// An inline array of JSON, written in place: "[1, 2]", or "[1,2]" compact.
class JsonRow {
public:
    explicit JsonRow(JsonWriter& json) : w_(json.RawValue()), comma_(json.pretty() ? 2 : 1) {
        char* p = w_.Room(1);
        *p++ = '[';
        w_.Advance(p);
    }
    ~JsonRow() {
        char* p = w_.Room(1);
        *p++ = ']';
        w_.Advance(p);
    }
    // The items item(p, k) of each k from from to to that keep(k) takes,
    // written at p, each of at most room bytes; room is made a run of them
    // at a time.
    template <class Keep, class Item>
    void Items(std::size_t from, std::size_t to, std::size_t room, Keep keep, Item item) {
        constexpr std::size_t kRun = 64;
        bool any = any_;
        const std::size_t comma = comma_;
        for (std::size_t run = from; run < to; run += kRun) {
            const std::size_t end = std::min(to, run + kRun);
            char* p = w_.Room((end - run) * (room + 2));
            for (std::size_t k = run; k < end; ++k) {
                if (!keep(k)) continue;
                if (any) {
                    p[0] = ',';
                    p[1] = ' ';
                    p += comma;
                }
                any = true;
                p = item(p, k);
            }
            w_.Advance(p);
        }
        any_ = any;
    }

private:
    InPlace w_;
    std::size_t comma_;
    bool any_ = false;
};

}  // namespace

// Written out a horse or pair at a time: JSON is UTF-8 as it stands, so a
// piece may end anywhere.
void RaceJson(Out& out, JsonWriter& json, const RaceHistory& race, std::optional<long long> index,
              std::optional<odds::OddsTable> table, double threshold, const PayoutRates& rates,
              const AlertMarks* marks) {
    const RaceFields& f = race.fields();
    json.Key("index");
    if (index)
        json.Int(*index);
    else
        json.Null();
    PutRaceKeyJson(json, f);
    json.Key("label").String(Utf8(f.label));
    json.Key("snapshots").BeginArray();
    for (const Snapshot& s : race.snapshots) {
        json.BeginObject(true);
        PutSnapshotJson(json, s.fields, s.source);
        // Each table's book: a capped, void or damaged table stands out
        // against the others of the race.
        std::vector<PoolFigures> pools;
        for (odds::OddsTable t : TablesOf(table)) pools.push_back(BookOf(*s.record, t, rates));
        json.Key("book_pct").BeginObject(true);
        for (const PoolFigures& f : pools) json.Key(TableKey(f.table)).Fixed(f.bookPct, 1);
        json.EndObject();
        json.Key("book_suspect").BeginArray(true);
        for (const PoolFigures& f : pools)
            if (f.suspect) json.String(TableKey(f.table));
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    const MarkerNames markerName;
    TableHistory history = RoomForTables(race, table);
    // Each quinella pair against the win market at each snapshot.
    std::vector<WinMarketRatios> ratios;
    if (!table || *table == odds::OddsTable::Quinella)
        for (const Snapshot& s : race.snapshots) ratios.emplace_back(*s.record);
    std::vector<double> ratio(ratios.size());  // a pair's, -1 for none
    for (odds::OddsTable t : TablesOf(table)) {
        history.Read(t, 0, race.snapshots.size());
        const SharpFall fall(threshold);
        const std::size_t n = history.snapshots();
        std::vector<long long> moves(n);      // in tenths of a percent
        std::vector<unsigned char> moved(n);  // 0 none shown, 1 a change, 2 a sharp fall
        json.Key(TableKey(t)).BeginArray();
        for (std::size_t c = 0; c < history.lines(); ++c) {
            const odds::TablePlace& place = history.place(c);
            const OddsPoint* line = history.line(c);
            json.BeginObject();
            PutWhoJson(json, n > 0 ? place.first : 0, n > 0 ? place.second : 0);
            const auto all = [](std::size_t) { return true; };
            json.Key("values");
            JsonRow(json).Items(0, n, 24, all, [&](char* p, std::size_t k) {
                return line[k].marker == odds::OddsMarker::None ? WriteTenths(p, line[k].tenths)
                                                                : Put(p, "null");
            });
            json.Key("markers");
            JsonRow(json).Items(0, n, 32, all, [&](char* p, std::size_t k) {
                return PutShort(p, markerName.json[std::size_t(line[k].marker)]);
            });
            // Each move's change worked out once, for the falls and the
            // changes both: a fall is a change shown that fell far enough.
            for (std::size_t k = 1; k < n; ++k) {
                const bool shown = ChangeShown(line[k - 1], line[k]);
                moves[k] = shown ? ChangeTenths(line[k - 1], line[k]) : 0;
                moved[k] = !shown ? 0 : fall.FellByTenths(line[k - 1], line[k], moves[k]) ? 2 : 1;
            }
            const auto number = [](char* p, std::size_t k) { return WriteInt(p, (long long)k); };
            json.Key("sharp_falls");
            JsonRow(json).Items(
                1, n, 24, [&](std::size_t k) { return moved[k] == 2; }, number);
            json.Key("scratchings");
            JsonRow(json).Items(
                1, n, 24, [&](std::size_t k) { return IsScratching(line[k - 1], line[k]); },
                number);
            json.Key("change_pct");
            JsonRow(json).Items(0, n, kFixedRoom, all, [&](char* p, std::size_t k) {
                return moved[k] ? WriteTenths(p, moves[k]) : Put(p, "null");
            });
            json.Key("change_from_first_pct");
            if (const std::optional<double> fromFirst = history.ChangeFromFirstPct(c))
                json.Fixed(*fromFirst, 1);
            else
                json.Null();
            if (marks) {
                json.Key("alerts").BeginArray();
                for (const AlertMarks::At& at : marks->Of(t, c)) {
                    json.BeginObject(true);
                    json.Key("snapshot").Int((long long)at.snapshot);
                    PutAlertJson(json, at.alert);
                    json.EndObject();
                }
                json.EndArray();
            }
            if (t == odds::OddsTable::Quinella) {
                // Ratios are near 1; one too long for the room of a row
                // (above 1e15) has the row written value by value.
                bool fit = true;
                for (std::size_t k = 0; k < ratios.size(); ++k) {
                    const std::optional<double> v = ratios[k].Of(place.first, place.second);
                    ratio[k] = v ? *v : -1;
                    fit = fit && ratio[k] < 1e15;
                }
                json.Key("win_market_ratio");
                if (fit) {
                    JsonRow(json).Items(0, ratios.size(), 24, all, [&](char* p, std::size_t k) {
                        return ratio[k] >= 0 ? PutFixed2(p, ratio[k]) : Put(p, "null");
                    });
                } else {
                    json.BeginArray(true);
                    for (std::size_t k = 0; k < ratios.size(); ++k)
                        if (ratio[k] >= 0)
                            json.Fixed(ratio[k], 2);
                        else
                            json.Null();
                    json.EndArray();
                }
            }
            json.EndObject();
            out.Boundary();
        }
        json.EndArray();
    }
}

}  // namespace qodds::history_print
