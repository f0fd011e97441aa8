#include "cli/commands.h"

#include <memory>

#include "cli/formats.h"
#include "cli/input.h"
#include "cli/l10n.h"
#include "cli/png.h"

namespace qodds {
namespace {

// Writes one document in the request's format; false when standard output
// failed or the CSV could not be made in CP932.
bool Emit(const Request& r, const std::string& text, const Csv& csv, const QJsonDocument& json) {
    switch (r.format) {
        case Format::Text:
            return WriteOut(text);
        case Format::Csv: {
            const std::string utf8 = csv.Serialize();
            if (!r.cp932) return WriteOut(utf8);
            std::string sjis;
            if (!ToCp932(utf8, sjis)) {
                Report(
                    L10n::tr("--encoding cp932: the CSV holds characters that CP932 cannot show"));
                return false;
            }
            return WriteOut(sjis);
        }
        case Format::Json:
            return WriteOut(json.toJson(QJsonDocument::Indented).toStdString());
    }
    return false;
}

std::unique_ptr<Loaded> Load(const std::vector<std::string>& files, bool keepDrop) {
    auto loaded = std::make_unique<Loaded>();
    LoadOptions options;
    options.keepDrop = keepDrop;
    options.report = Report;
    LoadFiles(files, *loaded, options);
    return loaded;
}

int Finish(bool failed, bool written) { return !written || failed ? 1 : 0; }

// False, with the message, when --race names a race that is not loaded.
bool RaceLoaded(const Request& r, int count) {
    if (!r.race || *r.race < count) return true;
    Report(count == 0
               ? Arg(L10n::tr("--race %1: no such race: none is loaded"), {std::to_string(*r.race)})
               : Arg(L10n::tr("--race %1: no such race: %2 loaded, store index 0 to %3"),
                     {std::to_string(*r.race), std::to_string(count), std::to_string(count - 1)}));
    return false;
}

// The races a request names, in list order.
std::vector<const Race*> Chosen(const Request& r, const std::vector<Race>& races) {
    std::vector<const Race*> out;
    for (const Race& race : races)
        if (!r.race || race.index == *r.race) out.push_back(&race);
    return out;
}

int List(const Request& r) {
    const auto loaded = Load(r.files, false);
    const std::vector<Race> races = ListOrder(loaded->store, loaded->count);
    const bool ok = Emit(r, r.format == Format::Text ? ListText(races) : std::string(),
                         r.format == Format::Csv ? ListCsv(races) : Csv{},
                         r.format == Format::Json ? ListJson(races) : QJsonDocument());
    return Finish(loaded->anyFailed, ok);
}

int Show(const Request& r) {
    const auto loaded = Load(r.files, false);
    if (!RaceLoaded(r, loaded->count)) return loaded->anyFailed ? 1 : 2;
    const std::vector<Race> races = ListOrder(loaded->store, loaded->count);
    const std::vector<const Race*> chosen = Chosen(r, races);
    const bool ok = Emit(
        r, r.format == Format::Text ? ShowText(chosen, r.table, r.colour, r.width) : std::string(),
        r.format == Format::Csv ? ShowCsv(chosen, r.table) : Csv{},
        r.format == Format::Json ? ShowJson(chosen, r.table) : QJsonDocument());
    return Finish(loaded->anyFailed, ok);
}

int Rank(const Request& r) {
    const auto loaded = Load(r.files, false);
    if (!RaceLoaded(r, loaded->count)) return loaded->anyFailed ? 1 : 2;
    const std::vector<Race> races = ListOrder(loaded->store, loaded->count);
    const std::vector<const Race*> chosen = Chosen(r, races);
    const bool ok =
        Emit(r, r.format == Format::Text ? RankText(chosen, r.table, r.colour) : std::string(),
             r.format == Format::Csv ? RankCsv(chosen, r.table) : Csv{},
             r.format == Format::Json ? RankJson(chosen, r.table) : QJsonDocument());
    return Finish(loaded->anyFailed, ok);
}

// OLD and NEW are loaded as two drops of their own, each with its 36 races.
int Diff(const Request& r) {
    const auto before = Load({r.files[0]}, false);
    const auto after = Load({r.files[1]}, false);
    const std::vector<Race> a = ListOrder(before->store, before->count);
    const std::vector<Race> b = ListOrder(after->store, after->count);
    const Comparison c = CompareRaces(a, b, r.threshold);
    const bool ok = Emit(
        r, r.format == Format::Text ? DiffText(c, r.table, r.threshold, r.colour) : std::string(),
        r.format == Format::Csv ? DiffCsv(c, r.table) : Csv{},
        r.format == Format::Json ? DiffJson(c, r.table, r.threshold) : QJsonDocument());
    return Finish(before->anyFailed || after->anyFailed, ok);
}

int Png(const Request& r) {
    const auto loaded = Load(r.files, true);
    if (loaded->count > 0 && !RaceLoaded(r, loaded->count)) return loaded->anyFailed ? 1 : 2;
    const int code = RenderPng(r, *loaded, Report);
    return code != 0 ? code : (loaded->anyFailed ? 1 : 0);
}

}  // namespace

int Run(const Request& request) {
    switch (request.command) {
        case Command::List:
            return List(request);
        case Command::Show:
            return Show(request);
        case Command::Rank:
            return Rank(request);
        case Command::Diff:
            return Diff(request);
        case Command::Png:
            return Png(request);
    }
    return 2;
}

}  // namespace qodds
