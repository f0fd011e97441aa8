// report in every format: text within 100 columns, JSON and CSV, the same
// figures in each.
#pragma once

#include <optional>
#include <vector>

#include "cli/model/alerts.h"
#include "cli/model/report.h"
#include "cli/print/formats.h"

namespace qodds {

struct ReportView {
    const struct Report* report = nullptr;
    std::vector<AlertRule> rules;         // the rules that were applied, each a block
    std::vector<odds::OddsTable> tables;  // the tables judged
    std::optional<CalendarDate> from, to;
};

void ReportText(Out& out, const ReportView& view);
void ReportData(RaceDocument& doc, const ReportView& view);
extern const char kReportCsvHeader[];

}  // namespace qodds
