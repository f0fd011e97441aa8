/*
 * Carries out a parsed request: Run picks the command, which gathers races, works on them and
 * returns the exit code. List, Show, Rank and Compare draw their races from ForEachRace, which
 * hides whether they come from files, a simulated drop or stored snapshots; Diff holds two whole
 * files, and Png loads a drop for the renderer. Text goes straight into the Out buffer, while the
 * other formats go through a RaceDocument that must be opened before its races and closed after
 * them. Finish comes last, since it turns a failed output into the exit code.
 */
#include "cli/commands.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "cli/front.h"
#include "cli/history_command.h"
#include "cli/intake/input.h"
#include "cli/l10n/l10n.h"
#include "cli/model/history.h"
#include "cli/model/movers.h"
#include "cli/modules/host.h"
#include "cli/print/alerts.h"
#include "cli/print/formats.h"
#include "cli/print/market.h"
#include "odds/course_table.h"
#include "odds/race_text.h"
#include "winplat/base/sorted_list.h"

namespace qodds::front {

// A maxDecoded of zero means the request sets no limit, so the default of LoadOptions stands.
LoadOptions Options(const Request& r, bool keepDrop) {
    LoadOptions options;
    options.keepDrop = keepDrop;
    if (r.maxDecoded) options.maxDecoded = r.maxDecoded;
    options.report = Report;
    return options;
}

// The result owns the store and the sources, so it must stay alive as long as races made from it
// are in use.
std::unique_ptr<Loaded> Load(const Request& r, const std::vector<std::string>& files,
                             bool keepDrop) {
    auto loaded = std::make_unique<Loaded>();
    LoadFiles(files, *loaded, Options(r, keepDrop));
    return loaded;
}

// CP932 applies to CSV alone; text and JSON come out as UTF-8 even when the request asks for
// CP932.
Out::Encoding EncodingOf(const Request& r) {
    return r.format == Format::Csv && r.cp932 ? Out::Encoding::Cp932 : Out::Encoding::Utf8;
}

// An output that fails gives 1 whatever the inputs did. Only characters that do not fit the
// encoding get a message here.
int Finish(bool failed, Out& out) {
    if (!out.Finish()) {
        if (out.unmappable())
            Report(L10n::tr("--encoding cp932: the CSV holds characters that CP932 cannot show"));
        return 1;
    }
    return failed ? 1 : 0;
}

// The snapshots of the database (when one is given) and of the FILEs that
// had been announced by the time of --at (or --until), grouped into races.
bool GatherStood(const Request& r, HistoryBuilder& builder) {
    // When both are given, --at wins over --until. With neither, by is empty and AnnouncedBy
    // decides on that.
    const std::optional<int> by = r.at ? r.at : r.until;
    const auto add = [&](const odds::RaceRecord& record, const Source& source) {
        if (AnnouncedBy(record, by, r.atDate)) builder.Add(record, source);
    };
    bool ok = true;
    // The call stands left of ok so that it runs first: its message callback may clear ok, and the
    // clearing then counts even if the call itself returns true.
    if (!r.db.empty())
        ok = CallReadStored(r.db, RaceSelection{}, add,
                            [&](const std::string& message) {
                                Report(message);
                                ok = false;
                            }) &&
             ok;
    // ReadFiles comes before ok in the condition, so the files are still read after the database
    // has failed.
    if (!r.files.empty()) ok = ReadFiles(r.files, add, Options(r)) && ok;
    return ok;
}

// For a --race that named none of the races read.
int NoSuchRace(const Request& r, long long count, bool failed) {
    // An empty input has its own message because the range would otherwise end at -1. With 12
    // races read, the other one says index 0 to 11.
    Report(count == 0
               ? Arg(L10n::tr("--race %1: no such race: none is read"), {std::to_string(*r.race)})
               : Arg(L10n::tr("--race %1: no such race: %2 read, index 0 to %3"),
                     {std::to_string(*r.race), std::to_string(count), std::to_string(count - 1)}));
    // A failed input gives 1 rather than 2, since the race asked for may have been in the part
    // that could not be read.
    return failed ? 1 : 2;
}

// The request chooses one race: by its index or by its key.
bool Chooses(const Request& r) { return r.race || !r.select.empty(); }

// The key's options as the user gave them, the course by its name.
std::string KeyShown(const RaceSelection& k) {
    std::string s;
    const auto add = [&](const char* option, const std::string& value) {
        s += (s.empty() ? "" : " ") + std::string(option) + " " + value;
    };
    // A course number outside the table is shown as the plain number, which also keeps the index
    // within CourseTable.
    if (k.course)
        add("--course", *k.course >= 0 && *k.course < odds::kCourseCount
                            ? Utf8(odds::CourseTable[*k.course])
                            : std::to_string(*k.course));
    if (k.date) add("--date", IsoDate(*k.date));
    if (k.number) add("--number", std::to_string(*k.number));
    if (k.meeting) add("--meeting", std::to_string(*k.meeting));
    if (k.day) add("--day", std::to_string(*k.day));
    return s;
}

// The exit codes follow NoSuchRace: 1 when an input failed, otherwise 2.
int KeyMatchedNone(const Request& r, long long read, bool failed) {
    Report(Arg(L10n::tr("%1: no such race among the %2 read"),
               {KeyShown(r.select), std::to_string(read)}));
    return failed ? 1 : 2;
}

// The list in m.shown can be shorter than m.count; the dots then tell the user that more races
// match than are named.
int KeyMatchedSeveral(const Request& r, const Matches& m, bool failed) {
    std::string list;
    for (const std::string& s : m.shown) list += (list.empty() ? "" : ", ") + s;
    if (m.count > static_cast<long long>(m.shown.size())) list += ", ...";
    Report(Arg(L10n::tr("%1: %2 races match: %3; say more of the race (--date, --number, "
                        "--meeting, --day) or take one by --race N"),
               {KeyShown(r.select), std::to_string(m.count), list}));
    return failed ? 1 : 2;
}

// The number in brackets is the index that --race takes, so a user can copy it from the message
// about several matches.
std::string Shown(long long index, const std::string& label) {
    return "[" + std::to_string(index) + "] " + Utf8(label);
}

}  // namespace qodds::front

namespace qodds {
namespace {

using namespace front;

// Each race of the FILEs as it is read, or with --as-dropped the races one
// drop on the viewer loads, in its list order. Returns false when some FILE
// failed.
template <class Fn>
bool ForEachRace(const Request& r, const std::vector<std::string>& files, Fn fn) {
    // As the odds stood: each race's latest snapshot, in the list's order.
    if (r.at || !r.db.empty()) {
        HistoryBuilder builder;
        const bool ok = GatherStood(r, builder);
        // The index counts the grouped races, not the snapshots read, so --race N means the Nth
        // race of this grouping, from 0.
        int index = 0;
        for (const RaceHistory& race : builder.Finish().races) {
            const Snapshot& last = race.snapshots.back();
            fn(MakeRace(*last.record, index++, last.source, r.format == Format::Text));
        }
        return ok;
    }
    // The loaded store is freed on return, so fn must copy whatever it wants to keep of a race's
    // record.
    if (r.asDropped) {
        const auto loaded = Load(r, files, false);
        for (const Race& race : ListOrder(loaded->store, loaded->sources, loaded->count)) fn(race);
        return !loaded->anyFailed;
    }
    int index = 0;
    return ReadFiles(
        files,
        [&](const odds::RaceRecord& record, const Source& source) {
            fn(MakeRace(record, index++, source, r.format == Format::Text));
        },
        Options(r));
}

int List(const Request& r) {
    Out out(WriteOut, EncodingOf(r));
    RaceDocument doc(r, out);
    // The viewer's order needs every label before the first row; the odds
    // are not kept.
    std::vector<Race> races;
    // The record a race points at does not outlast the reading, so the kept copy drops the
    // pointer; the rows below can use only the race's own fields.
    const bool ok = ForEachRace(r, r.files, [&](const Race& race) {
        races.push_back(race);
        races.back().record = nullptr;
    });
    // Dropped races already arrive in list order. The sort is stable, so races with equal labels
    // stay in the order they were read.
    if (!r.asDropped)
        std::stable_sort(races.begin(), races.end(), [](const Race& a, const Race& b) {
            return winplat::ListTextLess(a.label, b.label);
        });
    if (r.format == Format::Text) {
        out.buf() += ListTextHeader();
        for (const Race& race : races) {
            out.buf() += ListTextRow(race);
            out.Boundary();
        }
    } else {
        doc.Open();
        doc.Races("races", ListCsvHeader());
        for (const Race& race : races) ListData(doc, race);
        doc.EndRaces();
        doc.Close();
    }
    return Finish(!ok, out);
}

// show and rank: each race as it is read, or the one race chosen, which
// is written once every race has been read and no other matched.
template <class Text, class Data>
int EachRace(const Request& r, const std::string& csvHeader, Text text, Data data) {
    // Without a choice, races are written as they arrive and nothing but the current one is held.
    // With a choice, nothing is written during the reading, so a missing or ambiguous race ends in
    // a message and an exit code without a half-written document.
    Out out(WriteOut, EncodingOf(r));
    RaceDocument doc(r, out);
    const auto write = [&](const Race& race, bool first) {
        if (r.format == Format::Text) {
            if (!first) out.buf() += "\n";
            out.buf() += text(race);
            out.Boundary();
        } else {
            data(doc, race);
        }
    };
    long long count = 0;
    bool any = false;
    // The chosen race, kept with its record, which the reading reuses.
    std::optional<odds::RaceRecord> record;
    std::optional<Race> chosen;
    Matches matches;
    const bool ok = ForEachRace(r, r.files, [&](const Race& race) {
        ++count;
        if (!Chooses(r)) {
            // The document opens with the first race and not before; any then keeps it from
            // opening twice.
            if (r.format != Format::Text && !any) {
                doc.Open();
                doc.Races("races", csvHeader);
            }
            write(race, !any);
            any = true;
            return;
        }
        // An index takes precedence over a key: when --race is given, the key options are not
        // looked at here.
        if (r.race ? race.index != *r.race : !r.select.Matches(race.fields.key)) return;
        matches.Add(Shown(race.index, race.label));
        // Only the first match is kept, but the reading goes on so that matches counts the rest.
        if (chosen) return;
        // The record is copied first and the pointer set last; left as copied, chosen would point
        // at the record that the next race overwrites.
        record = *race.record;
        chosen = race;
        chosen->record = &*record;
    });
    if (Chooses(r)) {
        out.Finish();
        if (r.race && !chosen) return NoSuchRace(r, count, !ok);
        if (!chosen) return KeyMatchedNone(r, count, !ok);
        if (matches.count > 1) return KeyMatchedSeveral(r, matches, !ok);
    }
    // This opens the document for a chosen race, and also when no race was read, so that an empty
    // result is still a complete document.
    if (r.format != Format::Text && !any) {
        doc.Open();
        doc.Races("races", csvHeader);
    }
    if (chosen) write(*chosen, true);
    if (r.format != Format::Text) {
        doc.EndRaces();
        doc.Close();
    }
    return Finish(!ok, out);
}

// The rates reach only the data formats; colour and width matter only to the text.
int Show(const Request& r) {
    return EachRace(
        r, ShowCsvHeader(),
        [&](const Race& race) { return ShowText(race, r.table, r.colour, r.width); },
        [&](RaceDocument& doc, const Race& race) { ShowData(doc, race, r.table, r.rates); });
}

int Rank(const Request& r) {
    return EachRace(
        r, RankCsvHeader(),
        [&](const Race& race) { return RankText(race, r.table, r.rates, r.colour, r.allRows); },
        [&](RaceDocument& doc, const Race& race) { RankData(doc, race, r.table, r.rates); });
}

int Compare(const Request& r) {
    if (!r.output.empty()) {
        // One race, chosen as show chooses it, drawn instead of printed.
        Request one = r;
        // Text format makes EachRace use the first callback and open no document. That callback
        // draws and returns an empty string, so no text is printed for the race.
        one.format = Format::Text;
        bool drawn = true;
        const int code = EachRace(
            one, CompareCsvHeader(),
            [&](const Race& race) {
                std::string why;
                if (!CallDrawBracketComparison(race, r.output, why)) {
                    Report((r.output == "-" ? std::string("-") : DisplayName(r.output)) + ": " +
                           why);
                    drawn = false;
                }
                return std::string();
            },
            [](RaceDocument&, const Race&) {});
        // EachRace does not know that drawing failed, so drawn overrides its code with 1.
        return drawn ? code : 1;
    }
    return EachRace(
        r, CompareCsvHeader(),
        [&](const Race& race) {
            return CompareText(race, r.table, r.pairAnomaly.value_or(kPairAnomaly));
        },
        [&](RaceDocument& doc, const Race& race) {
            CompareData(doc, race, r.table, r.pairAnomaly.value_or(kPairAnomaly));
        });
}

// The races of a FILE in the viewer's list order, kept whole: diff matches
// every race of OLD against NEW, and names what one of them holds twice.
struct Held {
    // The races refer to these records, so the records must be complete before the first race is
    // made and must not grow afterwards.
    std::vector<odds::RaceRecord> records;
    std::vector<Source> sources;
    std::vector<Race> races;
    bool ok = true;
};

void Hold(const Request& r, const std::string& file, Held& held) {
    if (r.asDropped) {
        const auto loaded = Load(r, {file}, false);
        // The records are copied out because loaded is freed at the end of this branch.
        held.records.assign(loaded->store, loaded->store + loaded->count);
        held.sources.assign(loaded->sources, loaded->sources + loaded->count);
        held.ok = !loaded->anyFailed;
    } else {
        held.ok = ReadFiles(
            {file},
            [&](const odds::RaceRecord& record, const Source& source) {
                held.records.push_back(record);
                held.sources.push_back(source);
            },
            Options(r));
    }
    const int count = int(held.records.size());
    // Each race keeps j, its position in reading order, as its index, although the races are
    // stored in list order. If the second record sorts first, races[0] has index 1.
    for (int j : RaceListOrder(held.records.data(), count))
        held.races.push_back(
            MakeRace(held.records[std::size_t(j)], j, held.sources[std::size_t(j)]));
}

// --since: the races whose NEW was announced then or later; --changed and
// --falls: the horses and pairs that moved, or fell, and the races that
// keep any.
void Narrow(const Request& r, Comparison& c, bool marked) {
    // With neither --since nor a filter on movements there is nothing to remove, and races whose
    // tables are empty stay as well.
    if (!r.since && r.only == Request::Only::All) return;
    std::vector<RaceMovement> kept;
    for (RaceMovement& m : c.matched) {
        const std::optional<int>& at = m.after->fields.announced;
        // A race with no announcement time cannot be shown to be late enough, so --since drops it.
        // With a since of 900, a race at 900 stays and one at 895 goes.
        if (r.since && !(at && *at >= *r.since)) continue;
        // Starting true under All keeps a race on its time alone; otherwise some table must still
        // hold a movement after the filter.
        bool any = r.only == Request::Only::All;
        for (odds::OddsTable t : TablesOf(r.table)) {
            std::vector<Movement>& moves = m.tables[int(t)];
            if (r.only != Request::Only::All)
                std::erase_if(moves, [&](const Movement& mv) {
                    // When the alert rules are in force they replace the plain threshold, so a
                    // fall counts here only if it was marked as an alert.
                    if (r.only == Request::Only::Falls) return marked ? !mv.alerted : !mv.fell;
                    // A change of exactly 0 percent is no movement. A movement without a
                    // percentage, such as one from a marker to a number, stays only through
                    // stateChanged.
                    return !mv.stateChanged && !(mv.changePct && *mv.changePct != 0);
                });
            any = any || !moves.empty();
        }
        // The move leaves gaps in c.matched, which is why the whole vector is replaced at the end.
        if (any) kept.push_back(std::move(m));
    }
    c.matched = std::move(kept);
}

int Diff(const Request& r) {
    // The comparison points into these two, so they must live until the last output is written.
    Held before, after;
    Hold(r, r.files[0], before);
    Hold(r, r.files[1], after);
    Comparison c = CompareRaces(before.races, after.races, r.threshold);
    const AlertRules rules = RulesOf(r);
    const bool marked = BeyondThreshold(rules);
    // Marking must come before Narrow, which reads the alerted flags to decide what to keep.
    if (marked) MarkAlerts(c, rules);
    Narrow(r, c, marked);
    // This looks at what Narrow left and only at the tables asked for, so a fall that was filtered
    // out cannot raise exit code 3.
    bool alerted = false;
    for (const RaceMovement& m : c.matched)
        for (odds::OddsTable t : TablesOf(r.table))
            for (const Movement& mv : m.tables[int(t)])
                alerted = alerted || (marked ? mv.alerted : mv.fell);
    // The order of the codes is output failure 1, then alert 3, then input failure 1, then 0. An
    // alert with one unreadable file gives 3, but gives 1 if the output could not be written.
    const auto finish = [&](Out& out) {
        // As history --alert: 3 tells of an alert even where an input failed.
        if (Finish(false, out) != 0) return 1;
        return r.alert && alerted ? 3 : !before.ok || !after.ok ? 1 : 0;
    };
    Out out(WriteOut, EncodingOf(r));
    if (r.format == Format::Text) {
        out.buf() += DiffText(c, r.table, r.threshold, r.colour, marked ? &rules : nullptr);
        return finish(out);
    }
    RaceDocument doc(r, out);
    JsonWriter& json = doc.Open();
    if (r.format == Format::Json) json.Key("threshold_pct").Fixed(r.threshold, 1);
    if (r.format == Format::Json && marked) PutAlertRulesJson(json, rules);
    doc.Races("races", DiffCsvHeader(marked));
    for (const RaceMovement& m : c.matched) DiffData(doc, m, r.table, marked);
    doc.EndRaces();
    doc.Races("only_in_old", std::string());
    for (const Race* race : c.onlyBefore) DiffDataOnly(doc, *race, "only_old");
    doc.EndRaces();
    doc.Races("only_in_new", std::string());
    for (const Race* race : c.onlyAfter) DiffDataOnly(doc, *race, "only_new");
    doc.EndRaces();
    // Each race in others is written with d.compared, the one of its group that the comparison
    // used.
    const auto duplicates = [&](const char* key, const std::vector<Duplicate>& ds,
                                const char* status) {
        doc.Races(key, std::string());
        for (const Duplicate& d : ds)
            for (const Race* race : d.others) DiffDataOnly(doc, *race, status, d.compared);
        doc.EndRaces();
    };
    duplicates("duplicates_in_old", c.duplicatesBefore, "duplicate_old");
    duplicates("duplicates_in_new", c.duplicatesAfter, "duplicate_new");
    doc.Close();
    return finish(out);
}

int Png(const Request& r) {
    const auto loaded = Load(r, r.files, true);
    // The index is checked only when something was loaded; with no races the request goes on to
    // the renderer, whose code decides.
    if (loaded->count > 0 && r.race && *r.race >= loaded->count)
        return NoSuchRace(r, loaded->count, loaded->anyFailed);
    if (!r.select.empty()) {
        // The race of the drop that the key names, drawn as --race draws it.
        Matches matches;
        // The first matching position is kept and -1 means none. The loop runs to the end so that
        // a second match is noticed.
        int slot = -1;
        for (int j = 0; j < loaded->count; ++j) {
            const RaceFields f = ReadRaceFields(loaded->store[j]);
            if (!r.select.Matches(f.key)) continue;
            matches.Add(Shown(j, f.label));
            if (slot < 0) slot = j;
        }
        if (slot < 0) return KeyMatchedNone(r, loaded->count, loaded->anyFailed);
        if (matches.count > 1) return KeyMatchedSeveral(r, matches, loaded->anyFailed);
        // The copy trades the key for the index found, so the renderer gets one way of choosing
        // and cannot settle on another race.
        Request one = r;
        one.select = {};
        one.race = slot;
        const int code = CallRenderPng(one, *loaded, Report);
        // A code from the renderer wins; a failed input shows only when the drawing itself
        // succeeded.
        return code != 0 ? code : (loaded->anyFailed ? 1 : 0);
    }
    const int code = CallRenderPng(r, *loaded, Report);
    return code != 0 ? code : (loaded->anyFailed ? 1 : 0);
}

}  // namespace

int Run(const Request& request) {
    switch (request.command) {
        case Command::List:
            return List(request);
        case Command::Show:
            return Show(request);
        case Command::Rank:
            return Rank(request);
        case Command::Diff:
            return Diff(request);
        case Command::Png:
            return Png(request);
        case Command::History:
            return History(request);
        case Command::Store:
            return CallStore(request, Report);
        case Command::Watch:
            return CallWatch(request, Report);
        case Command::Movers:
            return Movers(request);
        case Command::Compare:
            return Compare(request);
        case Command::Results:
            return CallImportResults(request, Report);
        case Command::Report:
            return Worth(request);
        case Command::Serve:
            return CallServe(request, Report);
    }
    // Reached only by a command value that has no case above; it counts as a request that cannot
    // be met.
    return 2;
}

}  // namespace qodds
