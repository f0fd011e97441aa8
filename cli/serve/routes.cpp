// What each address answers, and the guards every request passes first:
// its Host, its method, its path and the token.
#include <cerrno>
#include <cstdlib>

#include "cli/print/output.h"
#include "cli/print/stream_out.h"
#include "cli/serve/assets.h"
#include "cli/serve/server.h"

namespace qodds::serve {
namespace {

// A stream with nothing to say says so this often, which also finds a
// client that has gone.
constexpr std::chrono::milliseconds kStreamIdle{10000};

// Comparing a token takes as long whatever its first wrong byte.
bool SameToken(const std::string& a, const std::string& b) {
    // A difference in length is noted before the loop, since the loop runs over a alone: "abc"
    // against "abcd" matches in all three bytes and is still refused. Differences are gathered
    // with |=, so a later match cannot clear an earlier one.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t k = 0; k < a.size(); ++k)
        diff |= static_cast<unsigned char>(a[k] ^ (k < b.size() ? b[k] : 0));
    return diff == 0;
}

// Walks the pairs of a Cookie header, skipping the blanks and semicolons between them: "x=1;
// qodds_token=abc" gives "abc". The name has to start the pair, so "my_qodds_token=abc" is passed
// over. The first match wins, and without one the result is empty, which Allowed treats as no
// token given.
std::string CookieToken(const std::string& cookies) {
    for (std::size_t p = 0; p < cookies.size();) {
        while (p < cookies.size() && (cookies[p] == ' ' || cookies[p] == ';')) ++p;
        const std::size_t end = std::min(cookies.find(';', p), cookies.size());
        const std::string_view pair(cookies.data() + p, end - p);
        if (pair.starts_with("qodds_token=")) return std::string(pair.substr(12));
        p = end;
    }
    return {};
}

// The error documents say what was wrong, as JSON for the endpoints.
void Refuse(httplib::Response& res, int status, const std::string& why) {
    // The body is never left empty, which matters to the error handler set in Routes: it writes
    // its own text only where there is none, so the reason given here survives.
    res.status = status;
    std::string s;
    JsonWriter j(s, false);
    j.BeginObject();
    j.Key("error").String(why);
    j.EndObject();
    res.set_content(s + "\n", "application/json; charset=utf-8");
}

ChartWords Words(Language lang) {
    // The markers %1 to %3 stay in the texts here. Both languages carry the same ones in each
    // text, and a change to one has to keep it so, or a value would be missing in the other.
    ChartWords w;
    const bool ja = lang == Language::Japanese;
    w.winTitle = ja ? "単勝オッズ推移" : "単勝オッズ推移 (win odds)";
    w.bracketTitle =
        ja ? "枠連 最初から最新までの変化" : "枠連 change from the first snapshot to the last";
    w.quinellaTitle =
        ja ? "馬連 最初から最新までの変化" : "馬連 change from the first snapshot to the last";
    w.snapshots = ja ? "スナップショット %1 件、%2 – %3" : "%1 snapshots, %2 – %3";
    w.oddsAxis = ja ? "オッズ (対数)" : "odds (logarithmic)";
    w.announced = ja ? "発表時刻" : "announced";
    w.fallLegend = ja ? "急落: 前のスナップショットから %1% 以上の下落;  × 取消"
                      : "急落: down by %1% or more since the snapshot before;  × 取消: scratched";
    w.heatLegend =
        ja ? "−50% から +50%、オッズの変化;  枠: 2 つのスナップショットの間に %1% 以上の下落 (急落)"
           : "−50% to +50%, the change of the odds;  framed: down by %1% or more between "
             "two snapshots (急落)";
    w.backedLegend = ja ? "緑の角: 最後のスナップショットで単勝から見た確率 (Harville) の %1 "
                          "倍以上買われている組"
                        : "green corner: backed %1 times or more beyond the win market "
                          "(Harville) in the last snapshot";
    // The same word in both languages; the English fallLegend explains it as "scratched".
    w.scratched = "取消";
    return w;
}

}  // namespace

// True lets the request go on to its route; on false the response is already complete and nothing
// more may be written to it. The Host is tested first, so a page under a foreign name learns
// nothing about methods, paths or the token.
bool Server::Allowed(const httplib::Request& req, httplib::Response& res) {
    // DNS rebinding: a page of another site that has its name resolve to
    // this machine sends its own name as Host.
    if (!HostAllowed(req.get_header_value("Host"), hosts_, address_)) {
        Refuse(res, 421, "this server does not serve that Host");
        return false;
    }
    // HEAD is let through with GET because httplib answers it from the routes registered with Get.
    if (req.method != "GET" && req.method != "HEAD") {
        Refuse(res, 405, "the page is read-only: GET and HEAD only");
        res.set_header("Allow", "GET, HEAD");
        return false;
    }
    // Only the assets named below are served; a path that climbs is not
    // even looked up.
    if (req.target.find("..") != std::string::npos || req.target.find('\\') != std::string::npos ||
        req.target.find("%2e") != std::string::npos ||
        req.target.find("%2E") != std::string::npos) {
        // The target is the request line's own text, with its escapes undecoded and its query
        // attached. That is why the escaped dot is looked for in both cases, and why two dots in a
        // query value are refused as well.
        Refuse(res, 400, "no such path");
        return false;
    }
    if (!request_.token.empty()) {
        std::string given = req.get_param_value("token");
        const std::string auth = req.get_header_value("Authorization");
        // The sources are tried in order: query, Authorization header, cookie. A later one is read
        // only if the earlier ones gave nothing, so a wrong token in the query is refused even
        // when the cookie holds the right one.
        if (given.empty() && auth.starts_with("Bearer ")) given = auth.substr(7);
        if (given.empty()) given = CookieToken(req.get_header_value("Cookie"));
        if (!SameToken(given, request_.token)) {
            Refuse(res, 401, "a token is needed: open the address the server printed");
            return false;
        }
        // The page's own requests carry it on from the first.
        if (req.has_param("token"))
            res.set_header("Set-Cookie",
                           "qodds_token=" + request_.token + "; Path=/; HttpOnly; SameSite=Strict");
    }
    return true;
}

// Registers the handlers; Run calls it once, before the port is bound. The handlers run later, on
// the connections' threads, after this function has returned, so its local helpers are captured by
// value throughout: a reference to one would dangle.
void Server::Routes() {
    http_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' "
                       "data:; connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; "
                       "form-action 'none'");
        res.set_header("Cache-Control", "no-store");
        // Handled ends the request with what Allowed wrote, and Unhandled passes it on to the
        // routes. The headers above are set before the check, so refusals carry them too.
        return Allowed(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                 : httplib::Server::HandlerResponse::Handled;
    });
    // Methods that would change something are refused by the check above;
    // these routes only make sure that they reach it.
    const auto refuse = [](const httplib::Request&, httplib::Response& res) {
        Refuse(res, 405, "the page is read-only: GET and HEAD only");
        res.set_header("Allow", "GET, HEAD");
    };
    http_.Post(".*", refuse);
    http_.Put(".*", refuse);
    http_.Patch(".*", refuse);
    http_.Delete(".*", refuse);
    http_.Options(".*", refuse);
    http_.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // httplib calls this for error statuses, including the 404 of a path that no route
        // matches. Only such bodiless answers are filled in.
        if (res.body.empty()) Refuse(res, res.status, "no such path");
    });

    for (const Asset& a : Assets()) {
        http_.Get(a.path, [a](const httplib::Request& req, httplib::Response& res) {
            const Language lang = LanguageOf(req.get_header_value("Accept-Language"));
            res.set_header("Vary", "Accept-Language");
            res.set_content(a.localise ? Localise(a.bytes, lang) : std::string(a.bytes), a.type);
        });
    }
    http_.Get("/colours.css", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(ColourClassesCss(), "text/css; charset=utf-8");
    });
    const auto unreadable = [this](httplib::Response& res) {
        // Returns true when it has refused, and the caller must then stop. Live sets loaded_ after
        // its first full reading and does not take it back on a later error, so the documents are
        // still served from what was read, and the error shows in /api/status.
        if (loaded_) return false;
        const std::string why = Error();
        Refuse(res, 503, why.empty() ? "the database is being read" : why);
        return true;
    };
    const auto json = [](httplib::Response& res, std::string body) {
        res.set_content(std::move(body), "application/json; charset=utf-8");
    };
    // Does not go through unreadable: this is where a page can ask why nothing is loaded yet, so
    // it has to answer before the first reading succeeds.
    http_.Get("/api/status", [this, json](const httplib::Request&, httplib::Response& res) {
        std::string s;
        JsonWriter j(s, true);
        j.BeginObject();
        j.Key("loaded").Bool(loaded_);
        j.Key("error");
        const std::string why = Error();
        if (why.empty())
            j.Null();
        else
            j.String(why);
        j.Key("last_snapshot").Int(day_.lastId());
        j.Key("threshold_pct").Fixed(request_.threshold, 1);
        j.EndObject();
        json(res, s + "\n");
    });
    // date=YYYY-MM-DD picks the race day; the latest stored otherwise.
    const auto dateOf = [](const httplib::Request& req, httplib::Response& res,
                           std::optional<RaceDate>& date) {
        // No date leaves the optional empty, which the Day methods take as the latest day; only a
        // date that is given and cannot be parsed is an error.
        if (!req.has_param("date")) return true;
        date = ParseRaceDate(req.get_param_value("date"));
        if (!date) Refuse(res, 400, "date=YYYY-MM-DD: the race day");
        return date.has_value();
    };
    http_.Get("/api/dates",
              [this, unreadable, json](const httplib::Request&, httplib::Response& res) {
                  if (!unreadable(res)) json(res, day_.DatesJson());
              });
    // A day's document, of the day asked for.
    const auto dayJson = [this, unreadable, json,
                          dateOf](std::string (Day::*document)(std::optional<RaceDate>) const) {
        // Makes one handler for each Day method passed in, so the checks stay the same for races,
        // movers and alerts.
        return [this, unreadable, json, dateOf, document](const httplib::Request& req,
                                                          httplib::Response& res) {
            std::optional<RaceDate> date;
            // The order matters: && stops at the first check that refuses, so only one refusal is
            // written and the document is not built.
            if (!unreadable(res) && dateOf(req, res, date)) json(res, (day_.*document)(date));
        };
    };
    http_.Get("/api/races", dayJson(&Day::RacesJson));
    const auto raceOf = [](const httplib::Request& req,
                           httplib::Response& res) -> std::optional<long long> {
        const std::string v = req.get_param_value("race");
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so a value left from an
        // earlier call would refuse a good number.
        errno = 0;
        const long long n = v.empty() ? -1 : std::strtoll(v.c_str(), &end, 10);
        // The empty case comes first because end is still null then and must not be read. "12x"
        // fails on *end, "-1" on the sign, and a number beyond long long on errno.
        if (v.empty() || *end || errno || n < 0) {
            Refuse(res, 400, "race=N: the race's index, as list gives it");
            return std::nullopt;
        }
        return n;
    };
    // A race's document, of the race asked for; none for a race not held.
    const auto raceJson = [this, unreadable, json,
                           raceOf](std::optional<std::string> (Day::*document)(long long) const) {
        // As with dayJson, but the document may be absent: a well-formed index that the day does
        // not hold gives 404, a malformed one 400 from raceOf.
        return [this, unreadable, json, raceOf, document](const httplib::Request& req,
                                                          httplib::Response& res) {
            if (unreadable(res)) return;
            const auto race = raceOf(req, res);
            if (!race) return;
            if (auto doc = (day_.*document)(*race))
                json(res, std::move(*doc));
            else
                Refuse(res, 404, "no such race");
        };
    };
    http_.Get("/api/history", raceJson(&Day::HistoryJson));
    http_.Get("/api/show", raceJson(&Day::ShowJson));
    http_.Get("/api/chart", [this, unreadable, raceOf](const httplib::Request& req,
                                                       httplib::Response& res) {
        if (unreadable(res)) return;
        const auto race = raceOf(req, res);
        if (!race) return;
        const std::string kind = req.has_param("kind") ? req.get_param_value("kind") : "win";
        std::optional<odds::OddsTable> table;
        for (odds::OddsTable t :
             {odds::OddsTable::Win, odds::OddsTable::BracketQuinella, odds::OddsTable::Quinella})
            if (kind == TableKey(t)) table = t;
        // Only the three tables in the loop can be drawn, so the key of another table is refused
        // just as an unknown word is.
        if (!table) {
            Refuse(res, 400, "kind: win, bracket_quinella or quinella");
            return;
        }
        // The chart's words follow the browser's language, so the same address has two possible
        // answers.
        res.set_header("Vary", "Accept-Language");
        if (auto svg = day_.ChartSvg(*race, *table,
                                     Words(LanguageOf(req.get_header_value("Accept-Language")))))
            res.set_content(std::move(*svg), "image/svg+xml; charset=utf-8");
        else
            Refuse(res, 404, "no such race");
    });
    http_.Get("/api/movers", dayJson(&Day::MoversJson));
    http_.Get("/api/alerts", dayJson(&Day::AlertsJson));
    http_.Get("/api/events", [this](const httplib::Request&, httplib::Response& res) {
        // Also null once the hub is closed, so a client that comes back while the server stops
        // gets the 503 too.
        std::shared_ptr<Hub::Client> client = hub_.Join();
        if (!client) {
            Refuse(res, 503, "too many clients of the event stream");
            return;
        }
        // Asks a reverse proxy that honours this header to pass events on as they come instead of
        // collecting them.
        res.set_header("X-Accel-Buffering", "no");
        // httplib calls the provider again and again until it returns false, then the last
        // function, which takes the client off the hub. Both hold the shared pointer, so the queue
        // outlives its removal from the list.
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, client, first = true](std::size_t, httplib::DataSink& sink) mutable {
                if (first) {
                    first = false;
                    // Said at once, so that the page knows it is live.
                    const std::string hello = "retry: 1000\n: live\n\n";
                    // Sent without waiting in Next, which could take the whole idle time. retry
                    // sets the browser's delay before reconnecting to 1000 ms, and a line that
                    // starts with a colon is a comment that raises no event.
                    return sink.write(hello.data(), hello.size());
                }
                std::string events;
                // False means that the client was dropped, for a full queue or by Close; returning
                // it ends the stream and frees the thread.
                if (!hub_.Next(*client, kStreamIdle, events)) return false;
                // An empty result is a timeout, not an end. The comment line is written so that a
                // connection that has gone makes the write fail, which ends the stream.
                if (events.empty()) events = ": idle\n\n";
                return sink.write(events.data(), events.size());
            },
            [this, client](bool) { hub_.Leave(client); });
    });
}

}  // namespace qodds::serve
