// The history command's ending: the races gathered and chosen, narrowed to
// the moves asked for, drawn (-o) or printed, and the exit code --alert
// asks for.
#include "cli/history_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>

#include "cli/front.h"
#include "cli/intake/names.h"
#include "cli/l10n/l10n.h"
#include "cli/l10n/messages.h"
#include "cli/model/movers.h"
#include "cli/modules/host.h"

namespace qodds {

int EmitHistory(const Request& r, std::vector<HistoryRace>& races, bool inputFailed) {
    if (r.since || r.latest)
        for (HistoryRace& h : races) NarrowHistory(r, h.race);
    const bool marked = BeyondThreshold(RulesOf(r));
    bool fell = MarkHistoryAlerts(r, races);
    if (r.alert && !marked)
        for (const HistoryRace& h : races)
            fell = fell || AnySharpFall(h.race, r.table, r.threshold);
    const auto code = [&](bool failed) { return r.alert && fell ? 3 : failed ? 1 : 0; };

    if (!r.output.empty()) {
        if (races.size() != 1) {
            Report(races.empty()
                       ? L10n::tr("-o: no race to draw")
                       : Arg(L10n::tr("-o: one race is drawn, and the history has %1: choose one "
                                      "by --race N or --course, --date and --number"),
                             {std::to_string(races.size())}));
            return races.empty() ? 1 : 2;
        }
        std::string why;
        if (!CallDrawHistoryChart(races[0].race, r.table, r.threshold, r.output, why)) {
            Report((r.output == "-" ? std::string("-") : DisplayName(r.output)) + ": " + why);
            return 1;
        }
        return code(inputFailed);
    }

    if (!PrintHistory(r, races)) return 1;
    return code(inputFailed);
}

namespace {

using namespace front;

// The key of the record read at n (those announced by by), found by a
// first reading of the FILEs up to it, told nothing of what it meets: for
// --race N of FILEs that can be read twice, so that the reading proper holds
// the chosen race's records only. Nothing when a database comes first, or
// a FILE before it is not a regular file (standard input, a FIFO), or
// fewer records are read.
std::optional<RaceKey> KeyReadAt(const Request& r, long long n, std::optional<int> by) {
    if (!r.db.empty() || n <= 0) return std::nullopt;
    LoadOptions quiet = Options(r);
    quiet.report = [](const std::string&) {};
    long long read = 0;
    std::optional<RaceKey> key;
    const auto count = [&](const odds::RaceRecord& record, const Source&) {
        if (key || ((by || r.atDate) && !AnnouncedBy(record, by, r.atDate))) return;
        if (read++ == n) key = KeyOf(record);
    };
    for (const std::string& file : r.files) {
        struct stat st {};
        if (file == "-" || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        ReadFiles({file}, count, quiet);
        if (key) return key;
    }
    return std::nullopt;
}

// Snapshots kept in a database come first, in the order stored, as they
// were read before. A race is known by the index of its first record in
// that reading, which for FILEs is the index list gives (and for a
// database filled from the same FILEs, the same); --race N is the race of
// the record read at N.
}  // namespace

int History(const Request& r) {
    using namespace front;
    HistoryBuilder builder;
    std::map<RaceKey, long long> firstRead;
    std::optional<RaceKey> chosen;
    long long read = 0;
    bool indexShown = true;
    const std::optional<int> by = r.at ? r.at : r.until;
    // With --race N the race is that of the record read at N. Where the
    // FILEs can be read twice its key is found first, and only its records
    // are held; otherwise the records before N are held as they came (for
    // --race 0, none), and once it is known only its own.
    if (r.race) chosen = KeyReadAt(r, *r.race, by);
    const bool foundFirst = chosen.has_value();
    std::vector<std::pair<odds::RaceRecord, Source>> before;
    const auto take = [&](const odds::RaceRecord& record, const Source& source) {
        if ((by || r.atDate) && !AnnouncedBy(record, by, r.atDate)) return;
        const RaceKey key = KeyOf(record);
        const long long at = read++;
        if (r.race) {
            if (chosen) {
                if (key != *chosen) return;
                firstRead.try_emplace(key, at);
                builder.Add(record, source);
                return;
            }
            if (at < *r.race) {
                before.emplace_back(record, source);
                return;
            }
            chosen = key;
            firstRead.emplace(key, at);
            for (std::size_t k = 0; k < before.size(); ++k)
                if (KeyOf(before[k].first) == key) {
                    firstRead[key] = std::min(firstRead[key], (long long)k);
                    builder.Add(before[k].first, before[k].second);
                }
            std::vector<std::pair<odds::RaceRecord, Source>>().swap(before);
            builder.Add(record, source);
            return;
        }
        // A race chosen by its key: the others' records are not held.
        if (!r.select.empty() && !r.select.Matches(key)) return;
        firstRead.try_emplace(key, at);
        builder.Add(record, source);
    };
    bool ok = true;
    if (!r.db.empty()) {
        // The races chosen by their key are read by the database's indexes,
        // and a race's index is then that among them only: none is shown.
        if (!r.select.empty()) indexShown = false;
        ok = CallReadStored(r.db, r.select, take,
                            [&](const std::string& message) {
                                Report(message);
                                ok = false;
                            }) &&
             ok;
        if (!ok && builder.added() == 0 && before.empty()) return 1;
    }
    if (!r.files.empty()) ok = ReadFiles(r.files, take, Options(r)) && ok;
    // A FILE that lost records between the two readings.
    if (r.race && (!chosen || (foundFirst && read <= *r.race))) return NoSuchRace(r, read, !ok);
    std::vector<HistoryRace> races;
    Matches matches;
    for (RaceHistory& race : builder.Finish().races) {
        const RaceKey key = race.fields().key;
        if (chosen ? key != *chosen : !r.select.Matches(key)) continue;
        std::optional<long long> index;
        if (const auto at = firstRead.find(key); indexShown && at != firstRead.end())
            index = at->second;
        matches.Add(index ? Shown(*index, race.fields().label) : Utf8(race.fields().label));
        races.push_back(HistoryRace{std::move(race), index, std::nullopt});
    }
    if (!r.select.empty() && races.empty()) return KeyMatchedNone(r, read, !ok);
    if (!r.select.empty() && races.size() > 1) return KeyMatchedSeveral(r, matches, !ok);
    return EmitHistory(r, races, !ok);
}

}  // namespace qodds
