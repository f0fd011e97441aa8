// The alert rules as every command that gives alerts writes them: the same
// JSON fields in diff, history and watch, the same words in their texts.
#pragma once

#include <string>
#include <vector>

#include "cli/model/alerts.h"
#include "cli/print/stream_out.h"

namespace qodds {

// An alert's measures and the rules it met, into an open object:
// "odds_before" to "rank_now", "minutes", "rule" (the first met, or null)
// and "rules". Without "change_pct" where the object has it already.
void PutAlertJson(JsonWriter& json, const Alert& alert, bool change = true);
// The same keys, each null ("rules" empty), for a cell not measured.
void PutNoAlertJson(JsonWriter& json, bool change = true);
// "alert_rules": the rules and filters asked for, as an object.
void PutAlertRulesJson(JsonWriter& json, const AlertRules& rules);
// The rules met, by their keys, parted by ';' for a CSV field.
std::string RulesCsv(const Alert& alert);

// The word a text gives an alert by the rule: "fell" for the threshold.
std::string RuleWord(AlertRule rule);
// The words of the rules met, parted by commas.
std::string RuleWords(const Alert& alert);
// What each rule and filter asked for means, a line each: "fell: down by
// 20.0% or more", and so on.
std::vector<std::string> RulesLegend(const AlertRules& rules);

}  // namespace qodds
