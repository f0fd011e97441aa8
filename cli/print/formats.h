// The formatters: one race at a time, for each command and format, into a
// stream of output. Text is UTF-8.
#pragma once

#include <string>
#include <vector>

#include "cli/model/analysis.h"
#include "cli/model/races.h"
#include "cli/model/request.h"
#include "cli/print/output.h"
#include "cli/print/stream_out.h"

namespace qodds {

// A cell's state as data: "odds", "no_odds", "capped", "scratched", "void";
// and in words, for the rank's cells without odds (English, for the data
// formats; a text marked for translation, which the text format shows in
// the user's language).
const char* StateKey(CellState s);
const char* StateMeaning(CellState s);

// The tables a request names, in the order win, bracket quinella, quinella;
// the three formats share it.
inline std::vector<odds::OddsTable> TablesOf(std::optional<odds::OddsTable> table) {
    if (table) return {*table};
    return {odds::OddsTable::Win, odds::OddsTable::BracketQuinella, odds::OddsTable::Quinella};
}

// The table's name for people, translated: "単勝 win" and so on.
std::string TableTitle(odds::OddsTable table);

std::string ListTextHeader();
std::string ListTextRow(const Race& race);
std::string ShowText(const Race& race, std::optional<odds::OddsTable> table, bool colour,
                     int width);
// The cells without odds follow the ranked ones; those of no runner or
// pair only with allRows.
std::string RankText(const Race& race, std::optional<odds::OddsTable> table,
                     const PayoutRates& rates, bool colour, bool allRows);
// With rules (MarkAlerts made the comparison's alerts), each cell that met
// a rule is marked by the rules' words, and the legend names them all.
std::string DiffText(const Comparison& c, std::optional<odds::OddsTable> table, double threshold,
                     bool colour, const AlertRules* rules = nullptr);

// A document of races in a data format: JSON with the races in an array
// under "races", JSON Lines with one race a line, or CSV with a header row.
class RaceDocument {
public:
    RaceDocument(const Request& request, Out& out) : r_(request), out_(out) {}

    // JSON: the document's object is opened; keys may follow before Races.
    JsonWriter& Open();
    // Opens the array of races under key (JSON) or writes the CSV header.
    void Races(const char* key, const std::string& csvHeader);
    // One race: an object opened in the array (JSON) or on its own line
    // (JSON Lines), to be closed by EndRace.
    JsonWriter& Race();
    void EndRace();
    // Closes the array of races (JSON).
    void EndRaces();
    void Close();

    std::string& buf() { return out_.buf(); }
    const Request& request() const { return r_; }
    bool json() const { return r_.format == Format::Json || r_.format == Format::Jsonl; }

private:
    const Request& r_;
    Out& out_;
    JsonWriter doc_{out_.buf(), false};
    JsonWriter line_{out_.buf(), false};
};

void ListData(RaceDocument& doc, const Race& race);
void ShowData(RaceDocument& doc, const Race& race, std::optional<odds::OddsTable> table,
              const PayoutRates& rates);
void RankData(RaceDocument& doc, const Race& race, std::optional<odds::OddsTable> table,
              const PayoutRates& rates);
// marked: each cell with its alert's fields (MarkAlerts), CSV with "rules".
void DiffData(RaceDocument& doc, const RaceMovement& m, std::optional<odds::OddsTable> table,
              bool marked = false);
// A race of one file only (status only_old, only_new), or a copy of a race
// that a file holds more than once and that was not compared (duplicate_old,
// duplicate_new; compared names the copy that was).
void DiffDataOnly(RaceDocument& doc, const Race& race, const char* status,
                  const Race* compared = nullptr);

std::string ListCsvHeader();
std::string ShowCsvHeader();
std::string RankCsvHeader();
std::string DiffCsvHeader(bool marked = false);

}  // namespace qodds
