#include "cli/commands.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "cli/formats.h"
#include "cli/history.h"
#include "cli/input.h"
#include "cli/png.h"
#include "cli/store.h"
#include "winplat/base/sorted_list.h"

namespace qodds {
namespace {

void Report(const std::string& text) { std::fprintf(stderr, "quillora-odds: %s\n", text.c_str()); }

LoadOptions Options(bool keepDrop = false) {
    LoadOptions options;
    options.keepDrop = keepDrop;
    options.report = Report;
    return options;
}

std::unique_ptr<Loaded> Load(const std::vector<std::string>& files, bool keepDrop) {
    auto loaded = std::make_unique<Loaded>();
    LoadFiles(files, *loaded, Options(keepDrop));
    return loaded;
}

Out::Encoding EncodingOf(const Request& r) {
    return r.format == Format::Csv && r.cp932 ? Out::Encoding::Cp932 : Out::Encoding::Utf8;
}

int Finish(bool failed, Out& out) {
    if (!out.Finish()) {
        Report(out.unmappable() ? "the CSV holds characters that CP932 cannot show"
                                : "standard output: write failed");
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
        const auto loaded = Load(files, false);
        for (const Race& race : ListOrder(loaded->store, loaded->sources, loaded->count)) fn(race);
        return !loaded->anyFailed;
    }
    int index = 0;
    return ReadFiles(
        files,
        [&](const odds::RaceRecord& record, const Source& source) {
            fn(MakeRace(record, index++, source, r.format == Format::Text));
        },
        Options());
}

// The count of races read, for a --race that named none of them.
int NoSuchRace(const Request& r, int count, bool failed) {
    Report("--race " + std::to_string(*r.race) + ": no such race; " + std::to_string(count) +
           (count == 1 ? " race was" : " races were") + " read");
    return failed ? 1 : 2;
}

int List(const Request& r) {
    Out out(stdout, EncodingOf(r));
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
    Out out(stdout, EncodingOf(r));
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
        r, ShowCsvHeader(), [&](const Race& race) { return ShowText(race, r.table, r.colour); },
        [&](RaceDocument& doc, const Race& race) { ShowData(doc, race, r.table); });
}

int Rank(const Request& r) {
    return EachRace(
        r, RankCsvHeader(), [&](const Race& race) { return RankText(race, r.table, r.colour); },
        [&](RaceDocument& doc, const Race& race) { RankData(doc, race, r.table); });
}

// OLD is held to be matched; NEW streams past it. With --as-dropped each is
// a drop of its own, with its 36 races.
int Diff(const Request& r) {
    RaceMatcher matcher;
    bool ok = ForEachRace(r, {r.files[0]}, [&](const Race& race) {
        matcher.AddOld(*race.record, race.index, race.source);
    });
    Out out(stdout, EncodingOf(r));
    RaceDocument doc(r, out);
    if (r.format != Format::Text) {
        JsonWriter& json = doc.Open();
        if (r.format == Format::Json) json.Key("threshold_pct").Fixed(r.threshold, 1);
        doc.Races("races", DiffCsvHeader());
    }
    std::vector<Race> onlyNew;
    bool anyMatched = false;
    ok = ForEachRace(r, {r.files[1]},
                     [&](const Race& race) {
                         const std::optional<RaceMovement> m = matcher.Match(race, r.threshold);
                         if (!m) {
                             onlyNew.push_back(race);
                             onlyNew.back().record = nullptr;
                             return;
                         }
                         if (r.format == Format::Text) {
                             if (anyMatched) out.buf() += "\n";
                             out.buf() += DiffText(*m, r.table, r.colour);
                             out.Boundary();
                         } else {
                             DiffData(doc, *m, r.table);
                         }
                         anyMatched = true;
                     }) &&
         ok;
    const std::vector<const Race*> onlyOld = matcher.Unmatched();
    std::vector<const Race*> onlyNewList;
    for (const Race& race : onlyNew) onlyNewList.push_back(&race);
    if (r.format == Format::Text) {
        out.buf() += DiffTextOnly(onlyOld, onlyNewList, anyMatched, r.threshold);
    } else {
        doc.EndRaces();
        doc.Races("only_in_old", std::string());
        for (const Race* race : onlyOld) DiffDataOnly(doc, *race, true);
        doc.EndRaces();
        doc.Races("only_in_new", std::string());
        for (const Race* race : onlyNewList) DiffDataOnly(doc, *race, false);
        doc.EndRaces();
        doc.Close();
    }
    return Finish(!ok, out);
}

// Snapshots kept in a database come first, as they were read before.
int History(const Request& r) {
    HistoryBuilder builder;
    const auto add = [&](const odds::RaceRecord& record, const Source& source) {
        builder.Add(record, source);
    };
    bool ok = true;
    if (!r.db.empty()) {
        ok = ReadStored(r.db, add,
                        [&](const std::string& message) {
                            Report(message);
                            ok = false;
                        }) &&
             ok;
        if (!ok && builder.added() == 0) return 1;
    }
    if (!r.files.empty()) ok = ReadFiles(r.files, add, Options()) && ok;
    return EmitHistory(r, builder, !ok);
}

int Png(const Request& r) {
    const auto loaded = Load(r.files, true);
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
        case Command::Store:
            return Store(request, Report);
        case Command::History:
            return History(request);
    }
    return 2;
}

}  // namespace qodds
