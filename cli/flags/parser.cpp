#include <cstdlib>
#include <set>

#include "cli/flags/help.h"
#include "cli/flags/options.h"
#include "cli/flags/table.h"
#include "cli/l10n/l10n.h"

namespace qodds {
namespace {

std::string Quoted(std::string_view v) { return "'" + std::string(v) + "'"; }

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
    const bool refused = env.noColor && *env.noColor;
    const bool dumb = !env.term || !*env.term || std::string_view(env.term) == "dumb";
    return env.stdoutIsTerminal && !refused && !dumb;
}

// The text may take 100 columns, or more where the terminal is wider.
int Width(const Environment& env) {
    int width = 100;
    if (env.columns) {
        char* end = nullptr;
        const long n = std::strtol(env.columns, &end, 10);
        if (end != env.columns && *end == '\0' && n > width && n < 10000) width = int(n);
    } else if (env.stdoutIsTerminal && env.terminalColumns > width) {
        width = env.terminalColumns;
    }
    return width;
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
        return Usage(Arg(L10n::tr("%1 is not a command"), {Quoted(first)}), nullptr);
    }

    Request& r = result.request;
    r.command = info->command;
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
            name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            if (eq != std::string::npos) value = a.substr(eq + 1);
        } else {
            name = a.substr(1, 1);
            if (a.size() > 2) value = a.substr(2);
        }
        const OptionSpec* o = FindOption(name, !isLong, info->command);
        const std::string shown = isLong ? "--" + name : "-" + name;
        if (!o) {
            bool elsewhere = false;
            for (const OptionSpec& any : Options())
                if (isLong ? name == any.name : (name.size() == 1 && name[0] == any.shortName))
                    elsewhere = true;
            if (elsewhere) return notHere(shown);
            if (isLong) return Usage(Arg(L10n::tr("%1: unknown option"), {shown}), info);
            return Usage(Arg(L10n::tr("%1: unknown option; a FILE whose name begins with - is "
                                      "reached as ./%1 or after --"),
                             {a}),
                         info);
        }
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
            value = args[++k];
        }
        if (o->value == Value::Optional && !value) {
            // "--color never" as well as "--color=never": the next word is
            // the value when it is one of the option's words.
            if (k + 1 < args.size())
                for (const char* choice : o->choices)
                    if (args[k + 1] == choice) value = args[++k];
            if (!value) value = o->bare;
        }
        given.insert(o->name);
        if (std::string_view(o->name) == "help") {
            help = true;
        } else if (std::string_view(o->name) == "version") {
            version = true;
        } else if (o->apply) {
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
    const std::string wrong = info->check(r, given);
    if (!wrong.empty()) return Usage(wrong, info);
    r.colour = r.format == Format::Text && ColourOn(r.colourWhen, env);
    r.width = Width(env);
    result.what = Parsed::Run;
    return result;
}

}  // namespace qodds
