/*
 * Words alerts as desktop notifications and passes them to a notification service. Sending does
 * not wait, so a refusal comes to light only when the caller's loop has the answers read. Whether
 * opening fails or an answer does, the reason is reported a single time and the watch is not
 * stopped.
 */
#include "cli/watch/notify.h"

#include "cli/l10n/l10n.h"
#include "cli/l10n/messages.h"
#include "cli/print/alerts.h"
#include "cli/print/formats.h"
#include "cli/print/output.h"

namespace qodds {
namespace {

// A record's label is bytes of a file: what would move the text about on
// the desktop is shown as a space.
std::string Plain(std::string s) {
    // The cast matters where char is signed: the bytes of UTF-8 letters would be negative there
    // and turned into spaces.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return s;
}

// A negative number brings its own sign, and zero gets none.
std::string Signed(double v) { return (v > 0 ? "+" : "") + Fixed(v, 1); }

}  // namespace

std::string NotificationSummary(const RaceFields& now, const Alert& a) {
    // A win alert names one horse, such as 5, and the other tables a pair, such as 3-7.
    const std::string who = a.table == odds::OddsTable::Win
                                ? std::to_string(a.first)
                                : std::to_string(a.first) + "-" + std::to_string(a.second);
    return Arg(L10n::tr("%1 %2 %3"), {Plain(Utf8(now.label)), TableTitle(a.table), who});
}

std::string NotificationBody(const Alert& a) {
    std::string body = Arg(L10n::tr("%1 to %2 (%3%), share %4 points: %5"),
                           {Fixed(a.oddsBefore, 1), Fixed(a.oddsNow, 1), Signed(a.changePct),
                            Signed(a.sharePoints), RuleWords(a)});
    if (a.minutes) body += "\n" + Arg(L10n::tr("in %1 minutes"), {std::to_string(*a.minutes)});
    return body;
}

AlertNotifier::AlertNotifier(const OpenNotifier& open,
                             std::function<void(const std::string&)> report)
    : report_(std::move(report)) {
    // This reason stands when open is empty or fails without setting its own.
    std::string why = "no session bus";
    if (open) notifier_ = open(why);
    if (!notifier_) Tell(why);
}

AlertNotifier::~AlertNotifier() = default;

void AlertNotifier::Tell(const std::string& why) {
    // One report covers both a failed opening and later refusals.
    if (told_) return;
    told_ = true;
    report_(Arg(L10n::tr("--notify: no desktop notification service answers (%1); the alerts go "
                         "on on standard output"),
                {why}));
}

void AlertNotifier::Give(const RaceFields& now, const Alert& alert) {
    // An earlier refusal does not clear notifier_, so later alerts are still tried.
    if (notifier_) notifier_->Notify(NotificationSummary(now, alert), NotificationBody(alert));
}

int AlertNotifier::fd() const { return notifier_ ? notifier_->fd() : -1; }

void AlertNotifier::Service(bool finish) {
    if (!notifier_) return;
    std::string why;
    if (!notifier_->Answers(finish ? -1 : 0, why)) Tell(why);
}

}  // namespace qodds
