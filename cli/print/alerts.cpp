/*
 * Writes alerts and the rules behind them as JSON fields, as a CSV field and as words. The JSON
 * functions add to an object the caller has opened and leave closing it to the caller.
 * PutAlertJson and PutNoAlertJson give the same keys in the same order, so a key added to one
 * belongs in the other too. The texts take their words from RuleWord, and RulesLegend explains
 * those same words.
 */
#include "cli/print/alerts.h"

#include "cli/l10n/l10n.h"
#include "cli/print/output.h"

namespace qodds {

void PutAlertJson(JsonWriter& j, const Alert& a, bool change) {
    j.Key("odds_before").Fixed(a.oddsBefore, 1);
    j.Key("odds_now").Fixed(a.oddsNow, 1);
    if (change) j.Key("change_pct").Fixed(a.changePct, 1);
    j.Key("share_before_pct").Fixed(a.shareBefore, 2);
    j.Key("share_now_pct").Fixed(a.shareNow, 2);
    j.Key("share_points").Fixed(a.sharePoints, 2);
    j.Key("rank_before").Int(a.rankBefore);
    j.Key("rank_now").Int(a.rankNow);
    // Either ratio can be missing on its own; its key is still written, with null.
    for (const auto& [key, ratio] :
         {std::pair{"ratio_before", a.ratioBefore}, std::pair{"ratio_now", a.ratioNow}}) {
        j.Key(key);
        if (ratio)
            j.Fixed(*ratio, 2);
        else
            j.Null();
    }
    j.Key("minutes");
    if (a.minutes)
        j.Int(*a.minutes);
    else
        j.Null();
    j.Key("rule");
    // front() must not be called on an empty list, so an alert without rules gives null here and
    // an empty array below.
    if (a.rules.empty())
        j.Null();
    else
        j.String(RuleKey(a.rules.front()));
    j.Key("rules").BeginArray(true);
    for (AlertRule r : a.rules) j.String(RuleKey(r));
    j.EndArray();
}

void PutNoAlertJson(JsonWriter& j, bool change) {
    for (const char* key : {"odds_before", "odds_now", "change_pct", "share_before_pct",
                            "share_now_pct", "share_points", "rank_before", "rank_now",
                            "ratio_before", "ratio_now", "minutes", "rule"})
        if (change || std::string_view(key) != "change_pct") j.Key(key).Null();
    j.Key("rules").BeginArray(true);
    j.EndArray();
}

void PutAlertRulesJson(JsonWriter& j, const AlertRules& rules) {
    // Negative decimals mark a whole number: rank_jump passes -1 and is written with Int.
    const auto optional = [&](const char* key, const auto& v, int decimals) {
        j.Key(key);
        if (!v)
            j.Null();
        else if (decimals < 0)
            j.Int(*v);
        else
            j.Fixed(*v, decimals);
    };
    j.Key("alert_rules").BeginObject();
    j.Key("threshold_pct").Fixed(rules.thresholdPct, 1);
    optional("share_points", rules.sharePoints, 2);
    optional("per_minute_pct", rules.perMinutePct, 1);
    optional("rank_jump", rules.rankJump, -1);
    optional("pair_anomaly", rules.pairAnomaly, 2);
    // A plain number, not an optional: 0 means that no favourite is skipped, and it is written as
    // 0, not null.
    j.Key("skip_favourites").Int(rules.skipFavourites);
    optional("max_odds", rules.maxOdds, 1);
    j.EndObject();
}

std::string RulesCsv(const Alert& a) {
    std::string s;
    for (AlertRule r : a.rules) {
        if (!s.empty()) s += ';';
        s += RuleKey(r);
    }
    return s;
}

std::string RuleWord(AlertRule rule) {
    // Has no default, so compilers that check enum switches can point out a rule added later.
    // PairAnomaly leaves the switch for the return below it.
    switch (rule) {
        case AlertRule::Threshold:
            return L10n::tr("fell");
        case AlertRule::SharePoints:
            return L10n::tr("backed");
        case AlertRule::PerMinute:
            return L10n::tr("fast");
        case AlertRule::RankJump:
            return L10n::tr("up in rank");
        case AlertRule::PairAnomaly:
            break;
    }
    return L10n::tr("pair beyond win");
}

std::string RuleWords(const Alert& a) {
    std::string s;
    for (AlertRule r : a.rules) {
        if (!s.empty()) s += ", ";
        s += RuleWord(r);
    }
    return s;
}

std::vector<std::string> RulesLegend(const AlertRules& rules) {
    std::vector<std::string> lines;
    // The threshold has a line in every legend; the others appear only when asked for. The word
    // before each rule's colon must stay the same as in RuleWord.
    lines.push_back(Arg(L10n::tr("fell: down by %1% or more"), {Fixed(rules.thresholdPct, 1)}));
    if (rules.sharePoints)
        lines.push_back(Arg(L10n::tr("backed: implied share up by %1 points or more"),
                            {Fixed(*rules.sharePoints, 2)}));
    if (rules.perMinutePct)
        lines.push_back(
            Arg(L10n::tr("fast: down by %1% a minute or more"), {Fixed(*rules.perMinutePct, 1)}));
    if (rules.rankJump)
        lines.push_back(Arg(L10n::tr("up in rank: up %1 places or more in popularity"),
                            {std::to_string(*rules.rankJump)}));
    if (rules.pairAnomaly)
        lines.push_back(Arg(L10n::tr("pair beyond win: a quinella pair's market probability "
                                     "crossed %1 times what the win market implies"),
                            {Fixed(*rules.pairAnomaly, 2)}));
    if (rules.skipFavourites > 0)
        lines.push_back(
            Arg(L10n::tr("left out: the %1 favourites"), {std::to_string(rules.skipFavourites)}));
    if (rules.maxOdds)
        lines.push_back(Arg(L10n::tr("left out: odds above %1"), {Fixed(*rules.maxOdds, 1)}));
    return lines;
}

}  // namespace qodds
