/*
 * Turns the argument list into a Parsed: a request to run, a wish for the version, or a text of
 * help, completion or error. The first word picks the command or one of the global forms; then the
 * command's defaults go into the request, the remaining words are applied over them through the
 * option table, and the command's own check looks at the whole. Colour and width are settled last,
 * from the request and the environment. The first mistake met ends the parse with a usage text,
 * which for an unknown name may suggest near ones by edit distance.
 */
#include <algorithm>
#include <cstdlib>
#include <set>

#include "cli/flags/help.h"
#include "cli/flags/options.h"
#include "cli/flags/table.h"
#include "cli/l10n/l10n.h"

namespace qodds {
namespace {

std::string Quoted(std::string_view v) { return "'" + std::string(v) + "'"; }

// The edits (a letter put in, left out, changed, or two swapped) between
// two words.
std::size_t Distance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i bytes of a and the first j of b, so the answer
    // ends up in the last cell.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // Two swapped neighbours cost one edit: for shwo and show, d[4][4] becomes d[2][2] + 1
            // = 1, where changing both letters would give 2. The tests on i and j keep the look
            // back inside the table.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The names nearest a misspelt one, as git offers them: within two edits,
// and fewer than the word's own letters.
std::vector<std::string> Nearest(std::string_view typed, const std::vector<std::string>& names) {
    std::size_t best = 3;
    std::vector<std::string> near;
    for (const std::string& n : names) {
        const std::size_t d = Distance(typed, n);
        // The first test asks that part of the word be kept: a word of two letters allows one edit
        // at most, and an empty word matches nothing.
        if (d >= typed.size() || d > best) continue;
        // A nearer name throws out the farther ones; names equally near stay together, in the
        // order of names.
        if (d < best) near.clear();
        best = d;
        near.push_back(n);
    }
    return near;
}

// "\nThe most similar command is\n\tshow" and the like; empty for none.
std::string Suggestion(const std::vector<std::string>& near, bool commands) {
    if (near.empty()) return {};
    std::string s = "\n";
    if (commands)
        s += near.size() == 1 ? L10n::tr("The most similar command is")
                              : L10n::tr("The most similar commands are");
    else
        s += near.size() == 1 ? L10n::tr("The most similar option is")
                              : L10n::tr("The most similar options are");
    for (const std::string& n : near) s += "\n\t" + n;
    return s;
}

// With a command the hint names that command's help, as in quillora-odds show --help; nullptr, for
// mistakes made before a command is known, gives the general one. The Parsed is a new one, so
// nothing read so far into the request is passed on.
Parsed Usage(const std::string& what, const CommandSpec* command) {
    Parsed p;
    p.what = Parsed::UsageError;
    const std::string help = std::string("quillora-odds ") +
                             (command ? std::string(command->name) + " " : "") + "--help";
    p.text = "quillora-odds: " + what + "\n" + Arg(L10n::tr("Try '%1'."), {help}) + "\n";
    return p;
}

// Colour only where it can be seen and is not refused: a terminal that
// shows colours, NO_COLOR unset or empty.
bool ColourOn(When when, const Environment& env) {
    switch (when) {
        case When::Always:
            return true;
        case When::Never:
            return false;
        case When::Auto:
            break;
    }
    // NO_COLOR counts by being non-empty, so NO_COLOR=0 refuses colour too. --color always has
    // returned above and is not held back by it.
    const bool refused = env.noColor && *env.noColor;
    const bool dumb = !env.term || !*env.term || std::string_view(env.term) == "dumb";
    return env.stdoutIsTerminal && !refused && !dumb;
}

// The text is laid out for the terminal it goes to; elsewhere in 100
// columns. COLUMNS, when set, says the width in both cases.
int Width(const Environment& env) {
    if (env.columns) {
        char* end = nullptr;
        const long n = std::strtol(env.columns, &end, 10);
        // All of COLUMNS must be a number from 40 to 9999; 80x, 30 or an empty string falls
        // through to the terminal's own width.
        if (end != env.columns && *end == '\0' && n >= 40 && n < 10000) return int(n);
    }
    if (env.stdoutIsTerminal && env.terminalColumns > 0) return std::max(env.terminalColumns, 40);
    return 100;
}

}  // namespace

Parsed ParseCommandLine(int argc, char** argv, const Environment& env) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    Parsed result;
    if (args.empty()) return Usage(L10n::tr("no command given"), nullptr);
    const std::string& first = args[0];
    if (first == "--help" || first == "-h" || (first == "help" && args.size() == 1)) {
        result.what = Parsed::Help;
        result.text = GeneralHelp();
        return result;
    }
    if (first == "help") {
        const CommandSpec* c = FindCommand(args[1]);
        if (!c || args.size() > 2)
            return Usage(Arg(L10n::tr("help: %1 is not a command"), {Quoted(args[1])}), nullptr);
        result.what = Parsed::Help;
        result.text = CommandHelp(*c);
        return result;
    }
    if (first == "--version") {
        result.what = Parsed::Version;
        return result;
    }
    if (first == "--completion") {
        result.what = Parsed::Completion;
        if (args.size() == 2 && args[1] == "bash") {
            result.text = BashCompletion();
        } else if (args.size() == 2 && args[1] == "zsh") {
            result.text = ZshCompletion();
        } else {
            return Usage(L10n::tr("--completion: name the shell, bash or zsh"), nullptr);
        }
        return result;
    }
    const CommandSpec* info = FindCommand(first);
    if (!info) {
        if (!first.empty() && first[0] == '-')
            return Usage(
                Arg(L10n::tr(
                        "%1: the command comes first: quillora-odds COMMAND [OPTIONS] FILE..."),
                    {first}),
                nullptr);
        std::vector<std::string> names;
        for (const CommandSpec& c : Commands()) names.push_back(c.name);
        return Usage(Arg(L10n::tr("%1 is not a command"), {Quoted(first)}) +
                         Suggestion(Nearest(first, names), true),
                     nullptr);
    }

    Request& r = result.request;
    r.command = info->command;
    // Defaults pass through the same apply functions as typed values, and before them, so that a
    // typed value replaces its default. They are not put in given, which is how the checks tell
    // the two apart.
    for (const OptionSpec& o : Options())
        if ((o.commands & Bit(info->command)) && o.defaultValue && o.apply)
            o.apply(r, o.defaultValue);

    std::set<std::string> given;
    bool help = false;
    bool version = false;
    bool optionsEnd = false;
    const auto notHere = [&](const std::string& shown) {
        return Usage(Arg(L10n::tr("%1: not an option of %2"), {shown, info->name}), info);
    };
    for (std::size_t k = 1; k < args.size(); ++k) {
        const std::string& a = args[k];
        // An empty word and a lone - count as FILEs; after -- so does any word, even --help.
        if (optionsEnd || a == "-" || a.empty() || a[0] != '-') {
            r.files.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnd = true;
            continue;
        }
        const bool isLong = a.compare(0, 2, "--") == 0;
        std::string name;
        std::optional<std::string> value;
        if (isLong) {
            const std::size_t eq = a.find('=');
            // In --format=csv the = is at 8, so the name is the 8 - 2 = 6 letters after the dashes
            // and the value is csv. --format= yields an empty value, which is not the same as
            // none.
            name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            if (eq != std::string::npos) value = a.substr(eq + 1);
        } else {
            // A short option is one letter and the rest of the word is its value: -fcsv is -f with
            // csv.
            name = a.substr(1, 1);
            if (a.size() > 2) value = a.substr(2);
        }
        const OptionSpec* o = FindOption(name, !isLong, info->command);
        const std::string shown = isLong ? "--" + name : "-" + name;
        if (!o) {
            // Searches the table for any command's option, so that --race after diff is called not
            // an option of diff rather than unknown.
            bool elsewhere = false;
            for (const OptionSpec& any : Options())
                if (isLong ? name == any.name : (name.size() == 1 && name[0] == any.shortName))
                    elsewhere = true;
            if (elsewhere) return notHere(shown);
            if (isLong) {
                std::vector<std::string> names;
                for (const OptionSpec& any : Options())
                    if (any.commands & Bit(info->command)) names.push_back(any.name);
                std::vector<std::string> near = Nearest(name, names);
                for (std::string& n : near) n = "--" + n;
                near.erase(std::unique(near.begin(), near.end()), near.end());
                return Usage(Arg(L10n::tr("%1: unknown option"), {shown}) + Suggestion(near, false),
                             info);
            }
            return Usage(Arg(L10n::tr("%1: unknown option; a FILE whose name begins with - is "
                                      "reached as ./%1 or after --"),
                             {a}),
                         info);
        }
        // -hx arrives here as the switch -h with the value x and is reported as a whole word,
        // since it may be a file's name.
        if (o->value == Value::None && value) {
            if (!isLong)
                return Usage(Arg(L10n::tr("%1: unknown option; a FILE whose name begins with - "
                                          "is reached as ./%1 or after --"),
                                 {a}),
                             info);
            return Usage(Arg(L10n::tr("%1: takes no value"), {shown}), info);
        }
        if (o->value == Value::Required && !value) {
            if (k + 1 >= args.size())
                return Usage(Arg(L10n::tr("%1: needs a value, %2"), {shown, o->valueName}), info);
            // The next word is taken whatever it begins with, so -o - works; moving k keeps it
            // from being read again as a FILE.
            value = args[++k];
        }
        if (o->value == Value::Optional && !value) {
            // "--color never" as well as "--color=never": the next word is
            // the value when it is one of the option's words.
            if (k + 1 < args.size())
                for (const char* choice : o->choices)
                    if (args[k + 1] == choice) value = args[++k];
            // --color alone means always, the entry's bare value, while leaving the option out
            // keeps its default, auto.
            if (!value) value = o->bare;
        }
        // Kept under the long name, so that -o and --output look the same to the checks.
        given.insert(o->name);
        // Help and version are only noted here: the words after them are still parsed, and a
        // mistake there is reported instead. Help wins over version in either order, and neither
        // needs the command's check to pass.
        if (std::string_view(o->name) == "help") {
            help = true;
        } else if (std::string_view(o->name) == "version") {
            version = true;
        } else if (o->apply) {
            // An option given twice is applied twice, and its apply decides what that means:
            // ApplyListen replaces, ApplyWatchDir adds.
            const std::string wrong = o->apply(r, value ? *value : std::string());
            if (!wrong.empty()) return Usage(wrong, info);
        }
    }
    if (help) {
        result.what = Parsed::Help;
        result.text = CommandHelp(*info);
        return result;
    }
    if (version) {
        result.what = Parsed::Version;
        return result;
    }
    // Rules between options wait for the end of the loop because options come in any order.
    const std::string wrong = info->check(r, given);
    if (!wrong.empty()) return Usage(wrong, info);
    // Other formats stay without colour even with --color always.
    r.colour = r.format == Format::Text && ColourOn(r.colourWhen, env);
    r.width = Width(env);
    result.what = Parsed::Run;
    return result;
}

}  // namespace qodds
