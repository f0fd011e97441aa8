// The formatters: one function per command and format. Text is UTF-8.
#pragma once

#include <QJsonDocument>
#include <string>
#include <vector>

#include "cli/analysis.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/races.h"

namespace qodds {

// A cell's state as data: "odds", "no_odds", "capped", "scratched", "void";
// and in words, for the rank's cells without odds.
const char* StateKey(CellState s);
const char* StateMeaning(CellState s);

// The tables a request names, in the order win, bracket quinella, quinella.
std::vector<odds::OddsTable> TablesOf(std::optional<odds::OddsTable> table);

std::string ListText(const std::vector<Race>& races);
Csv ListCsv(const std::vector<Race>& races);
QJsonDocument ListJson(const std::vector<Race>& races);

std::string ShowText(const std::vector<const Race*>& races, std::optional<odds::OddsTable> table,
                     bool colour, int width);
Csv ShowCsv(const std::vector<const Race*>& races, std::optional<odds::OddsTable> table);
QJsonDocument ShowJson(const std::vector<const Race*>& races, std::optional<odds::OddsTable> table);

std::string RankText(const std::vector<const Race*>& races, std::optional<odds::OddsTable> table,
                     bool colour);
Csv RankCsv(const std::vector<const Race*>& races, std::optional<odds::OddsTable> table);
QJsonDocument RankJson(const std::vector<const Race*>& races, std::optional<odds::OddsTable> table);

std::string DiffText(const Comparison& c, std::optional<odds::OddsTable> table, double threshold,
                     bool colour);
Csv DiffCsv(const Comparison& c, std::optional<odds::OddsTable> table);
QJsonDocument DiffJson(const Comparison& c, std::optional<odds::OddsTable> table, double threshold);

}  // namespace qodds
