// The market figures as the outputs write them: a summary line under a
// table in text, a "market" object in JSON, columns in CSV; and the compare
// command's two views, the brackets against the quinella pairs they cover
// and the quinella pairs against the win market.
#pragma once

#include <string>

#include "cli/model/market.h"
#include "cli/print/formats.h"

namespace qodds {

// "book 125.5%  expected 125.0%  top 3 60.1%  largest step after 2: x2.1",
// and a warning line when the book is suspect.
std::string MarketText(const PoolFigures& f);
// The keys of a "market" object into an open object: book_pct,
// expected_book_pct, book_suspect, priced, capped, top_n, top_share_pct,
// cliff_after_rank, cliff_ratio.
void PutMarketJson(JsonWriter& json, const PoolFigures& f);
// The figures of the table of a record, with the request's payout rates.
PoolFigures MarketOf(const Race& race, odds::OddsTable table, const PayoutRates& rates);

// Over-backed at ratio or more, under-backed at 1/ratio or less.
enum class Backing { Even, Over, Under };
Backing BackingOf(double ratio, double anomaly);
const char* BackingKey(Backing b);  // "even", "over", "under"

std::string CompareText(const Race& race, std::optional<odds::OddsTable> table, double anomaly);
void CompareData(RaceDocument& doc, const Race& race, std::optional<odds::OddsTable> table,
                 double anomaly);
std::string CompareCsvHeader();

}  // namespace qodds
