/*
 * Reads a CSV of race results and answers whether a horse or pair won its pool. ReadResultsCsv
 * takes one row at a time through SplitRow, Number, Date and Place, then has PlacesProblem check
 * that the places fit together. A row that fails is reported by its line and left out while
 * reading goes on, but a bad header ends it. Both quinella questions rest on InFirstTwo, which
 * reads a dead heat for first from two or more horses in the first place.
 */
#include "cli/model/results.h"

#include <algorithm>
#include <charconv>

#include "cli/l10n/l10n.h"
#include "cli/model/market.h"

namespace qodds {
namespace {

struct Results {
    QODDS_TR_FUNCTIONS(Results)
};

// The fields of one CSV row; quoted fields with doubled quotes inside.
std::vector<std::string> SplitRow(std::string_view row) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t k = 0; k < row.size(); ++k) {
        const char c = row[k];
        if (quoted) {
            // Inside quotes, two quotes stand for one, and k skips the second; a lone quote closes
            // the quoted part.
            if (c == '"' && k + 1 < row.size() && row[k + 1] == '"') {
                fields.back() += '"';
                ++k;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    // Trimming comes after unquoting, so spaces at the ends of a quoted field go too. A field of
    // spaces alone becomes empty.
    for (std::string& f : fields) {
        const auto b = f.find_first_not_of(' ');
        const auto e = f.find_last_not_of(' ');
        f = b == std::string::npos ? std::string() : f.substr(b, e - b + 1);
    }
    return fields;
}

// The whole text must be the number: "7a", "+7" and " 7" fail. out may already be written when the
// answer is false, so callers must not use it then.
bool Number(std::string_view s, int lo, int hi, int& out) {
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out >= lo && out <= hi;
}

bool Date(std::string_view s, RaceKey& key) {
    return s.size() == 10 && s[4] == '-' && s[7] == '-' &&
           Number(s.substr(0, 4), 1, 9999, key.year) && Number(s.substr(5, 2), 1, 12, key.month) &&
           Number(s.substr(8, 2), 1, 31, key.dayOfMonth);
}

// "3=7" gives horses 3 and 7. Empty text gives none and still succeeds, as second and third may be
// empty; "3=" and "3=3" fail.
bool Place(std::string_view s, std::vector<int>& horses) {
    while (!s.empty()) {
        const auto eq = s.find('=');
        int h = 0;
        if (!Number(s.substr(0, eq), 1, odds::kHorses, h)) return false;
        if (std::find(horses.begin(), horses.end(), h) != horses.end()) return false;
        horses.push_back(h);
        if (eq == std::string_view::npos) break;
        s.remove_prefix(eq + 1);
        if (s.empty()) return false;
    }
    return true;
}

// Why the places cannot be one race's, or empty: a horse placed twice, a
// dead heat that leaves the next place filled, a place after an empty one.
std::string PlacesProblem(const RaceResult& r) {
    if (r.places[0].empty()) return Results::tr("no first place");
    std::vector<int> seen;
    // With 3=7 first, covered is 2: second must be empty and third may be filled. With one horse
    // first and two second, covered is 3, so third must be empty.
    std::size_t covered = 0;  // places the horses so far take
    for (int p = 0; p < 3; ++p) {
        const auto& horses = r.places[p];
        if (std::size_t(p) < covered && !horses.empty())
            return Results::tr("a dead heat leaves the next place empty");
        if (std::size_t(p) >= covered && horses.empty() && p < 2 && !r.places[p + 1].empty())
            return Results::tr("a place is empty before a later one");
        for (int h : horses) {
            if (std::find(seen.begin(), seen.end(), h) != seen.end())
                return Results::tr("a horse is placed twice");
            seen.push_back(h);
        }
        if (!horses.empty()) covered = std::size_t(p) + horses.size();
    }
    return {};
}

// The two-horse sets of the first two finishers.
bool InFirstTwo(const RaceResult& r, int x, int y) {
    if (r.isVoid || r.places[0].empty()) return false;
    const auto has = [](const std::vector<int>& v, int h) {
        return std::find(v.begin(), v.end(), h) != v.end();
    };
    const auto& first = r.places[0];
    // In a dead heat for first, only the horses sharing it pair up. Otherwise a pair needs one
    // horse from each place: 4 first and 2=9 second gives 2-4 and 4-9, but not 2-9.
    if (first.size() >= 2) return has(first, x) && has(first, y);
    return (has(first, x) && has(r.places[1], y)) || (has(first, y) && has(r.places[1], x));
}

}  // namespace

std::vector<RaceResult> ReadResultsCsv(std::string_view text,
                                       std::vector<ResultProblem>& problems) {
    std::vector<RaceResult> out;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    long long line = 0;
    bool header = true;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view row = text.substr(0, nl);
        // Rows are cut at each line feed before quotes are looked at, so a quoted field cannot run
        // over two lines. Blank rows are skipped below but still counted, which keeps the reported
        // numbers those of the file.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++line;
        if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
        if (row.empty()) continue;
        const auto f = SplitRow(row);
        if (header) {
            header = false;
            if (f.size() >= 1 && f[0] == "course") continue;
            problems.push_back(
                {line, Results::tr("the first row must be the header "
                                   "course,date,meeting,day,race,first,second,third")});
            return out;
        }
        if (f.size() != 8) {
            problems.push_back({line, Results::tr("a row has 8 fields")});
            continue;
        }
        RaceResult r;
        r.line = line;
        if (!Number(f[0], 0, 99, r.key.course) || !Date(f[1], r.key) ||
            !Number(f[2], 0, 99, r.key.meeting) || !Number(f[3], 0, 99, r.key.day) ||
            !Number(f[4], 0, 99, r.key.raceNo)) {
            problems.push_back({line, Results::tr("the race is not named by course code, date "
                                                  "YYYY-MM-DD, meeting, day and race number")});
            continue;
        }
        if (f[5] == "void") {
            r.isVoid = f[6].empty() && f[7].empty();
            if (!r.isVoid) {
                problems.push_back({line, Results::tr("a void race has no places")});
                continue;
            }
            out.push_back(r);
            continue;
        }
        bool ok = true;
        for (int p = 0; p < 3 && ok; ++p) ok = Place(f[std::size_t(5 + p)], r.places[p]);
        std::string why = ok ? PlacesProblem(r)
                             : Results::tr(
                                   "a place is not horse numbers 1 to 18 "
                                   "joined by =");
        if (!why.empty()) {
            problems.push_back({line, why});
            continue;
        }
        out.push_back(r);
    }
    return out;
}

bool WonWin(const RaceResult& r, int horse) {
    return !r.isVoid &&
           std::find(r.places[0].begin(), r.places[0].end(), horse) != r.places[0].end();
}

// Without the first test, a horse paired with itself would win in a dead heat for first.
bool WonQuinella(const RaceResult& r, int first, int second) {
    return first != second && InFirstTwo(r, first, second);
}

// Tries every pair of horses that won the quinella and compares their brackets in either order. a
// and b may be equal: that pair wins when both horses stand in the one bracket. A horse for which
// BracketOf gives 0 is passed over.
bool WonBracketQuinella(const RaceResult& r, int a, int b, int runners) {
    for (int x = 1; x <= odds::kHorses; ++x)
        for (int y = x + 1; y <= odds::kHorses; ++y) {
            if (!InFirstTwo(r, x, y)) continue;
            const int bx = BracketOf(x, runners), by = BracketOf(y, runners);
            if (bx && by && std::min(bx, by) == std::min(a, b) &&
                std::max(bx, by) == std::max(a, b))
                return true;
        }
    return false;
}

}  // namespace qodds
