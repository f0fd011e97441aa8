// What both engines share of the results table: its statements, its
// version, and a result as its row holds it.
#include <algorithm>

#include "cli/l10n/l10n.h"
#include "cli/store/results.h"

namespace qodds {
namespace {

// Sorts its own copy by number, not by text: 10 and 9 give "9=10". No horses give an empty text.
std::string PlaceText(std::vector<int> horses) {
    std::sort(horses.begin(), horses.end());
    std::string s;
    for (int h : horses) s += (s.empty() ? "" : "=") + std::to_string(h);
    return s;
}

// The inverse of PlaceText, adding to out. "3=7" gives 3 and moves k to 2, then gives 7, where no
// further '=' is found and the text's size ends the part. On false, out may hold the horses read
// before.
bool PlaceOf(const std::string& text, std::vector<int>& out) {
    std::size_t k = 0;
    while (k < text.size()) {
        const std::size_t eq = std::min(text.find('=', k), text.size());
        const std::string part = text.substr(k, eq - k);
        // At most two digits keep stoi from overflowing. An empty part comes from "=3" or "3==7".
        if (part.empty() || part.size() > 2 ||
            part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const int h = std::stoi(part);
        if (h < 1 || h > odds::kHorses) return false;
        out.push_back(h);
        k = eq + 1;
    }
    // The loop ends before it would see the empty part after a last '=', so "3=" is refused here.
    // An empty text is a place with no horse and is accepted.
    return text.empty() || text.back() != '=';
}

}  // namespace

ResultRow RowOf(const RaceResult& r) {
    ResultRow row;
    row.isVoid = r.isVoid;
    // A void result's places stay empty, as the table's CHECK demands.
    if (!r.isVoid)
        for (int p = 0; p < 3; ++p) row.places[p] = PlaceText(r.places[p]);
    return row;
}

bool ResultOf(const RaceKey& key, const ResultRow& row, RaceResult& out) {
    out = RaceResult{};
    out.key = key;
    out.isVoid = row.isVoid;
    if (row.isVoid) return row.places[0].empty() && row.places[1].empty() && row.places[2].empty();
    for (int p = 0; p < 3; ++p)
        if (!PlaceOf(row.places[p], out.places[p])) return false;
    // A race that is not void needs a first place; second and third may be empty.
    return !out.places[0].empty();
}

// Both engines run these one by one inside their transaction, so the SQL has to suit both. races
// must exist already, as results refers to it.
std::vector<std::string> ResultsSchemaStatements() {
    return {
        "CREATE TABLE results_meta (\n"
        "    name TEXT PRIMARY KEY,\n"
        "    value TEXT NOT NULL\n"
        ")",
        "INSERT INTO results_meta (name, value) VALUES ('schema_version', '" +
            std::to_string(kResultsSchemaVersion) + "')",
        "CREATE TABLE results (\n"
        "    race_id BIGINT PRIMARY KEY REFERENCES races (race_id) ON DELETE CASCADE,\n"
        "    void_race BOOLEAN NOT NULL,\n"
        "    first TEXT NOT NULL,\n"
        "    second TEXT NOT NULL,\n"
        "    third TEXT NOT NULL,\n"
        "    file TEXT NOT NULL,\n"
        "    line INTEGER NOT NULL,\n"
        "    CHECK (NOT void_race OR (first = '' AND second = '' AND third = ''))\n"
        ")",
    };
}

void CheckResultsVersion(const std::string& shown, const std::string& v) {
    if (v == std::to_string(kResultsSchemaVersion)) return;
    // Fewer than 9 digits fit even a 32-bit long, so stol cannot throw. "2" counts as newer; an
    // empty text, "0" or "x" gets the other message.
    const bool newer = !v.empty() && v.size() < 9 &&
                       v.find_first_not_of("0123456789") == std::string::npos &&
                       std::stol(v) > kResultsSchemaVersion;
    throw DbError(newer ? Arg(L10n::tr("%1: its results table was made by a newer "
                                       "quillora-odds (version %2; this one knows %3); left "
                                       "untouched"),
                              {shown, v, std::to_string(kResultsSchemaVersion)})
                        : Arg(L10n::tr("%1: its results table is of no version this "
                                       "quillora-odds knows; left untouched"),
                              {shown}));
}

}  // namespace qodds
