#include "cli/commands.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "cli/draw/png.h"
#include "cli/intake/input.h"
#include "cli/l10n/l10n.h"
#include "cli/model/history.h"
#include "cli/print/formats.h"
#include "cli/store/store.h"
#include "odds/race_text.h"
#include "winplat/base/sorted_list.h"

namespace qodds {
namespace {

LoadOptions Options(const Request& r, bool keepDrop = false) {
    LoadOptions options;
    options.keepDrop = keepDrop;
    if (r.maxDecoded) options.maxDecoded = r.maxDecoded;
    options.report = Report;
    return options;
}

std::unique_ptr<Loaded> Load(const Request& r, const std::vector<std::string>& files,
                             bool keepDrop) {
    auto loaded = std::make_unique<Loaded>();
    LoadFiles(files, *loaded, Options(r, keepDrop));
    return loaded;
}

Out::Encoding EncodingOf(const Request& r) {
    return r.format == Format::Csv && r.cp932 ? Out::Encoding::Cp932 : Out::Encoding::Utf8;
}

int Finish(bool failed, Out& out) {
    if (!out.Finish()) {
        if (out.unmappable())
            Report(L10n::tr("--encoding cp932: the CSV holds characters that CP932 cannot show"));
        return 1;
    }
    return failed ? 1 : 0;
}

// Each race of the FILEs as it is read, or with --as-dropped the races one
// drop on the viewer loads, in its list order. Returns false when some FILE
// failed.
template <class Fn>
bool ForEachRace(const Request& r, const std::vector<std::string>& files, Fn fn) {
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

// For a --race that named none of the races read.
int NoSuchRace(const Request& r, int count, bool failed) {
    Report(count == 0
               ? Arg(L10n::tr("--race %1: no such race: none is loaded"), {std::to_string(*r.race)})
               : Arg(L10n::tr("--race %1: no such race: %2 loaded, store index 0 to %3"),
                     {std::to_string(*r.race), std::to_string(count), std::to_string(count - 1)}));
    return failed ? 1 : 2;
}

int List(const Request& r) {
    Out out(WriteOut, EncodingOf(r));
    RaceDocument doc(r, out);
    // The viewer's order needs every label before the first row; the odds
    // are not kept.
    std::vector<Race> races;
    const bool ok = ForEachRace(r, r.files, [&](const Race& race) {
        races.push_back(race);
        races.back().record = nullptr;
    });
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

// show and rank: each race (or the one of --race) as it is read.
template <class Text, class Data>
int EachRace(const Request& r, const std::string& csvHeader, Text text, Data data) {
    Out out(WriteOut, EncodingOf(r));
    RaceDocument doc(r, out);
    if (r.format != Format::Text) {
        doc.Open();
        doc.Races("races", csvHeader);
    }
    int count = 0;
    bool any = false;
    const bool ok = ForEachRace(r, r.files, [&](const Race& race) {
        ++count;
        if (r.race && race.index != *r.race) return;
        if (r.format == Format::Text) {
            if (any) out.buf() += "\n";
            out.buf() += text(race);
            out.Boundary();
        } else {
            data(doc, race);
        }
        any = true;
    });
    if (r.race && !any) {
        out.Finish();
        return NoSuchRace(r, count, !ok);
    }
    if (r.format != Format::Text) {
        doc.EndRaces();
        doc.Close();
    }
    return Finish(!ok, out);
}

int Show(const Request& r) {
    return EachRace(
        r, ShowCsvHeader(),
        [&](const Race& race) { return ShowText(race, r.table, r.colour, r.width); },
        [&](RaceDocument& doc, const Race& race) { ShowData(doc, race, r.table); });
}

int Rank(const Request& r) {
    return EachRace(
        r, RankCsvHeader(), [&](const Race& race) { return RankText(race, r.table, r.colour); },
        [&](RaceDocument& doc, const Race& race) { RankData(doc, race, r.table); });
}

// The races of a FILE in the viewer's list order, kept whole: diff matches
// every race of OLD against NEW, and names what one of them holds twice.
struct Held {
    std::vector<odds::RaceRecord> records;
    std::vector<Source> sources;
    std::vector<Race> races;
    bool ok = true;
};

void Hold(const Request& r, const std::string& file, Held& held) {
    if (r.asDropped) {
        const auto loaded = Load(r, {file}, false);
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
    for (int j : RaceListOrder(held.records.data(), count))
        held.races.push_back(
            MakeRace(held.records[std::size_t(j)], j, held.sources[std::size_t(j)]));
}

int Diff(const Request& r) {
    Held before, after;
    Hold(r, r.files[0], before);
    Hold(r, r.files[1], after);
    const Comparison c = CompareRaces(before.races, after.races, r.threshold);
    Out out(WriteOut, EncodingOf(r));
    if (r.format == Format::Text) {
        out.buf() += DiffText(c, r.table, r.threshold, r.colour);
        return Finish(!before.ok || !after.ok, out);
    }
    RaceDocument doc(r, out);
    JsonWriter& json = doc.Open();
    if (r.format == Format::Json) json.Key("threshold_pct").Fixed(r.threshold, 1);
    doc.Races("races", DiffCsvHeader());
    for (const RaceMovement& m : c.matched) DiffData(doc, m, r.table);
    doc.EndRaces();
    doc.Races("only_in_old", std::string());
    for (const Race* race : c.onlyBefore) DiffDataOnly(doc, *race, "only_old");
    doc.EndRaces();
    doc.Races("only_in_new", std::string());
    for (const Race* race : c.onlyAfter) DiffDataOnly(doc, *race, "only_new");
    doc.EndRaces();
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
    return Finish(!before.ok || !after.ok, out);
}

// Snapshots kept in a database come first, as they were read before.
int History(const Request& r) {
    HistoryBuilder builder;
    const auto add = [&](const odds::RaceRecord& record, const Source& source) {
        builder.Add(record, source);
    };
    bool ok = true;
    if (!r.db.empty()) {
        // The races the user chose, read by the database's indexes; none
        // chosen by their key reads every snapshot.
        const RaceSelection selection;
        ok = ReadStored(r.db, selection, add,
                        [&](const std::string& message) {
                            Report(message);
                            ok = false;
                        }) &&
             ok;
        if (!ok && builder.added() == 0) return 1;
    }
    if (!r.files.empty()) ok = ReadFiles(r.files, add, Options(r)) && ok;
    return EmitHistory(r, builder, !ok);
}

int Png(const Request& r) {
    const auto loaded = Load(r, r.files, true);
    if (loaded->count > 0 && r.race && *r.race >= loaded->count)
        return NoSuchRace(r, loaded->count, loaded->anyFailed);
    const int code = RenderPng(r, *loaded, Report);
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
            return Store(request, Report);
    }
    return 2;
}

}  // namespace qodds
