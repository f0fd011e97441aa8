#include "cli/commands.h"

#include <cstdio>
#include <memory>

#include "cli/formats.h"
#include "cli/input.h"
#include "cli/png.h"
#include "cli/store.h"

namespace qodds {
namespace {

void Report(const std::string& text) { std::fprintf(stderr, "quillora-odds: %s\n", text.c_str()); }

bool Write(const std::string& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

// Writes one document in the request's format; false when stdout failed or
// the CSV could not be made in CP932.
bool Emit(const Request& r, const std::string& text, const Csv& csv, const QJsonDocument& json) {
    switch (r.format) {
        case Format::Text:
            return Write(text);
        case Format::Csv: {
            const std::string utf8 = csv.Serialize();
            if (!r.cp932) return Write(utf8);
            std::string sjis;
            if (!ToCp932(utf8, sjis)) {
                Report("the CSV holds characters that CP932 cannot show");
                return false;
            }
            return Write(sjis);
        }
        case Format::Json:
            return Write(json.toJson(QJsonDocument::Indented).toStdString());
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

int Finish(bool failed, bool written) {
    if (!written || std::fflush(stdout) != 0) {
        Report("standard output: write failed");
        return 1;
    }
    return failed ? 1 : 0;
}

int List(const Request& r) {
    const auto loaded = Load(r.files, false);
    const std::vector<Race> races = ListOrder(loaded->store, loaded->count);
    const bool ok = Emit(r, r.format == Format::Text ? ListText(races) : std::string(),
                         r.format == Format::Csv ? ListCsv(races) : Csv{},
                         r.format == Format::Json ? ListJson(races) : QJsonDocument());
    return Finish(loaded->anyFailed, ok);
}

// The races a request names, in list order; false when --race names none.
bool Chosen(const Request& r, const std::vector<Race>& races, int count,
            std::vector<const Race*>& out) {
    for (const Race& race : races)
        if (!r.race || race.index == *r.race) out.push_back(&race);
    if (r.race && out.empty()) {
        Report("--race " + std::to_string(*r.race) + ": no such race; " + std::to_string(count) +
               (count == 1 ? " race is" : " races are") + " loaded");
        return false;
    }
    return true;
}

int Show(const Request& r) {
    const auto loaded = Load(r.files, false);
    const std::vector<Race> races = ListOrder(loaded->store, loaded->count);
    std::vector<const Race*> chosen;
    if (!Chosen(r, races, loaded->count, chosen)) return loaded->anyFailed ? 1 : 2;
    const bool ok =
        Emit(r, r.format == Format::Text ? ShowText(chosen, r.kinds, r.colour) : std::string(),
             r.format == Format::Csv ? ShowCsv(chosen, r.kinds) : Csv{},
             r.format == Format::Json ? ShowJson(chosen, r.kinds) : QJsonDocument());
    return Finish(loaded->anyFailed, ok);
}

int Rank(const Request& r) {
    const auto loaded = Load(r.files, false);
    const std::vector<Race> races = ListOrder(loaded->store, loaded->count);
    std::vector<const Race*> chosen;
    if (!Chosen(r, races, loaded->count, chosen)) return loaded->anyFailed ? 1 : 2;
    const bool ok =
        Emit(r, r.format == Format::Text ? RankText(chosen, r.kinds, r.colour) : std::string(),
             r.format == Format::Csv ? RankCsv(chosen, r.kinds) : Csv{},
             r.format == Format::Json ? RankJson(chosen, r.kinds) : QJsonDocument());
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
        r, r.format == Format::Text ? DiffText(c, r.kinds, r.threshold, r.colour) : std::string(),
        r.format == Format::Csv ? DiffCsv(c, r.kinds) : Csv{},
        r.format == Format::Json ? DiffJson(c, r.kinds, r.threshold) : QJsonDocument());
    return Finish(before->anyFailed || after->anyFailed, ok);
}

int Png(const Request& r) {
    const auto loaded = Load(r.files, true);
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
        case Command::Store:
            return Store(request, Report);
    }
    return 2;
}

}  // namespace qodds
