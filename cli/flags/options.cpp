/*
 * Turns the command line into a Parsed: a request to run, a text to print or a usage error.
 * ParseCommandLine first settles the words that need no command (help, --version, --completion),
 * then finds the command, lays the table's defaults into the request, applies the typed options
 * from left to right and ends with the command's own check. The same option table drives the
 * parsing, the help and the completions. Terminal and environment settings come in through
 * Environment and decide only colour and width, after everything else has passed.
 */
#include "cli/flags/options.h"

#include <cstdlib>
#include <set>

#include "cli/flags/table.h"
#include "cli/l10n/l10n.h"

namespace qodds {
namespace {

constexpr std::size_t kHelpWidth = 80;

std::string Quoted(std::string_view v) { return "'" + std::string(v) + "'"; }

// Breaks a text into lines of at most width columns, the first beginning
// at column start, the others after indent blanks: at blanks, and between
// wide characters, which Japanese text has no blanks between.
std::string Wrap(const std::string& text, std::size_t indent, std::size_t start,
                 std::size_t width = kHelpWidth) {
    // First pass: a token is a run that must stay together. Blanks stand as tokens of their own,
    // and a wide character starts a new one unless a mark ties it to its neighbour.
    std::vector<std::string> tokens;  // words, single wide characters, blanks
    bool lastWide = false;
    for (std::size_t k = 0; k < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        const std::string ch = text.substr(k, len);
        k += len;
        const bool wide = Columns(ch) == 2;
        // No line begins with a closing mark, none ends with an opening one.
        const bool closing = ch == ")" || ch == "、" || ch == "。" || ch == "」" || ch == ",";
        // The ASCII parenthesis is a single byte, so back() finds it; the Japanese bracket takes
        // three bytes and needs ends_with.
        const bool afterOpening =
            !tokens.empty() && (tokens.back().back() == '(' || tokens.back().ends_with("「"));
        // The order of these cases matters: the marks are tested first, so a closing mark joins
        // the token before it even where a wide character would otherwise begin a new one.
        if (!tokens.empty() && tokens.back() != " " && ch != " " && (closing || afterOpening))
            tokens.back() += ch;
        else if (ch == " " || wide || tokens.empty() || tokens.back() == " " || lastWide)
            tokens.push_back(ch);
        else
            tokens.back() += ch;
        lastWide = wide;
    }
    // Second pass: col counts columns, not bytes, and starts at the caller's column, while line
    // holds only what has been added here.
    std::string out;
    std::string line;
    std::size_t col = start;
    bool blank = false;
    for (const std::string& t : tokens) {
        if (t == " ") {
            // A blank is only remembered. It is written when a word follows on the same line, so
            // runs shrink to one blank and none is left at a line's start or end.
            blank = true;
            continue;
        }
        const std::size_t w = Columns(t);
        bool space = blank && !line.empty();
        // An empty line takes the token whatever its width; without that test a token wider than
        // the line would add empty lines before itself.
        if (!line.empty() && col + (space ? 1 : 0) + w > width) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
            col = indent;
            space = false;
        }
        if (space) {
            line += ' ';
            ++col;
        }
        line += t;
        col += w;
        blank = false;
    }
    return out + line + "\n";
}

std::string OptionLabel(const OptionSpec& o) {
    std::string s = o.shortName ? std::string("-") + o.shortName + ", " : std::string("    ");
    s += std::string("--") + o.name;
    if (o.value == Value::Required) s += std::string("=") + o.valueName;
    if (o.value == Value::Optional) s += std::string("[=") + o.valueName + "]";
    return s;
}

std::string OptionsHelp(Command command) {
    std::size_t labelWidth = 0;
    for (const OptionSpec& o : Options())
        if (o.commands & Bit(command)) labelWidth = std::max(labelWidth, OptionLabel(o).size());
    // The column where the help texts begin, the same for all options of the command: labels up to
    // 24 wide set it, wider ones leave it at 28.
    const std::size_t column = std::min<std::size_t>(2 + labelWidth + 2, 28);
    std::string s;
    for (const OptionSpec& o : Options()) {
        if (!(o.commands & Bit(command))) continue;
        std::string label = "  " + OptionLabel(o);
        // A label too long for the column gets a line of its own, and the blanks after the newline
        // bring the help to the same column as its neighbours'.
        if (label.size() + 2 > column) {
            s += label + "\n" + std::string(column, ' ');
        } else {
            s += label + std::string(column - label.size(), ' ');
        }
        s += Wrap(L10n::tr(o.help), column, column);
    }
    return s;
}

// The parts follow a fixed order: usage, summary, options, operands, examples. Wrap already ends
// its text with a newline, so the "\n" added after it makes the empty line between parts.
std::string CommandHelp(const CommandSpec& c) {
    std::string s = Arg(L10n::tr("Usage: %1"),
                        {std::string("quillora-odds ") + c.name + " [OPTIONS] " + c.operands}) +
                    "\n" + Wrap(L10n::tr(c.summary), 0, 0) + "\n" + L10n::tr("Options:") + "\n" +
                    OptionsHelp(c.command) + "\n" + Wrap(L10n::tr(c.operandHelp), 0, 0) + "\n" +
                    (c.examples.size() == 1 ? L10n::tr("Example:") : L10n::tr("Examples:")) + "\n";
    for (const char* e : c.examples) s += std::string("  ") + e + "\n";
    return s;
}

std::string GeneralHelp() {
    std::string s = Arg(L10n::tr("Usage: %1"), {"quillora-odds COMMAND [OPTIONS] FILE..."}) + "\n" +
                    Wrap(L10n::tr("Races of odds data files, read with the viewer's rules. A FILE "
                                  "may be an archive (zip, lzh, tar, gzip, ...); - reads standard "
                                  "input."),
                         0, 0) +
                    "\n" + L10n::tr("Commands:") + "\n";
    for (const CommandSpec& c : Commands()) {
        const std::string name = std::string("  ") + c.name;
        // Wrapped lines of a summary are indented by the same 10 columns that the padded name
        // takes, so the summaries form one block.
        s += name + std::string(10 - name.size(), ' ') + Wrap(L10n::tr(c.summary), 10, 10);
    }
    s += "\n" +
         Wrap(L10n::tr("'quillora-odds help COMMAND' or 'quillora-odds COMMAND --help' shows a "
                       "command's options; 'quillora-odds --version' the version."),
              0, 0) +
         L10n::tr("Example:") + "\n  quillora-odds show --race 0 samples/tokyo-20261107.odds\n";
    return s;
}

// The words of an option's values, for a shell's list.
std::string Words(const std::vector<const char*>& words) {
    std::string s;
    for (const char* w : words) s += (s.empty() ? "" : " ") + std::string(w);
    return s;
}

// Builds the whole script as text from Commands() and Options(), so a new row in either reaches
// the completion without a change here.
std::string BashCompletion() {
    std::string commands;
    for (const CommandSpec& c : Commands()) commands += std::string(c.name) + " ";
    std::string s =
        "# bash completion for quillora-odds, made from its option table by\n"
        "# quillora-odds --completion bash\n"
        "_quillora_odds() {\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    local cmd=${COMP_WORDS[1]} opt=\n"
        "    COMPREPLY=()\n"
        "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
        "        COMPREPLY=($(compgen -W '" +
        commands +
        "help --help --version' -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    if [ \"$cmd\" = help ]; then\n"
        "        [ \"$COMP_CWORD\" -eq 2 ] && COMPREPLY=($(compgen -W '" +
        commands +
        "' -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    # The option whose value is being typed: --opt VALUE, --opt=VALUE\n"
        "    # (which bash splits at the =).\n"
        "    if [ \"$cur\" = = ]; then\n"
        "        opt=$prev cur=\n"
        "    elif [ \"$prev\" = = ] && [ \"$COMP_CWORD\" -ge 3 ]; then\n"
        "        opt=${COMP_WORDS[COMP_CWORD-2]}\n"
        "    else\n"
        "        opt=$prev\n"
        "    fi\n"
        "    case \"$cmd $opt\" in\n";
    for (const CommandSpec& c : Commands()) {
        for (const OptionSpec& o : Options()) {
            // An option belongs to a command when the command's bit is set in its mask; one option
            // can serve several commands and gets an arm for each.
            if (!(o.commands & Bit(c.command)) || o.value == Value::None) continue;
            std::string pattern = std::string("\"") + c.name + " --" + o.name + "\"";
            if (o.shortName) pattern += std::string(" | \"") + c.name + " -" + o.shortName + "\"";
            s += "    " + pattern + ")\n";
            // File names come from the shell itself, other values from the option's list of
            // choices; with no choices the word list is empty.
            if (o.file)
                s += "        COMPREPLY=($(compgen -f -- \"$cur\"))\n";
            else
                s += "        COMPREPLY=($(compgen -W '" + Words(o.choices) + "' -- \"$cur\"))\n";
            s += "        return ;;\n";
        }
    }
    s += "    esac\n"
         "    case \"$cur\" in\n"
         "    -*)\n"
         "        case \"$cmd\" in\n";
    for (const CommandSpec& c : Commands()) {
        std::string names;
        for (const OptionSpec& o : Options()) {
            if (!(o.commands & Bit(c.command))) continue;
            if (o.shortName) names += std::string(" -") + o.shortName;
            names += std::string(" --") + o.name;
        }
        // names begins with a blank, which substr(1) removes; the call needs at least one option
        // for the command.
        s += std::string("        ") + c.name + ") COMPREPLY=($(compgen -W '" + names.substr(1) +
             "' -- \"$cur\")) ;;\n";
    }
    s += "        esac ;;\n"
         "    *) COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"
         "    esac\n"
         "}\n"
         "complete -o filenames -o bashdefault -F _quillora_odds quillora-odds\n";
    return s;
}

// A help text as zsh's _arguments takes it between brackets.
std::string ZshText(const std::string& text) {
    // Escapes for two readers at once: the shell, which sees a single-quoted string, and
    // _arguments, to which brackets and colons have a meaning.
    std::string s;
    for (char c : text) {
        if (c == '[' || c == ']')
            s += c == '[' ? '(' : ')';
        else if (c == '\'')
            s += "'\\''";
        else if (c == ':')
            s += "\\:";
        else
            s += c;
    }
    return s;
}

std::string ZshCompletion() {
    std::string s =
        "#compdef quillora-odds\n"
        "# zsh completion for quillora-odds, made from its option table by\n"
        "# quillora-odds --completion zsh\n"
        "_quillora_odds() {\n"
        "    local -a commands\n"
        "    commands=(\n";
    // _describe splits each entry at the first plain colon into word and description, which is why
    // ZshText escapes those in the summary.
    for (const CommandSpec& c : Commands())
        s += std::string("        '") + c.name + ":" + ZshText(L10n::tr(c.summary)) + "'\n";
    s += "        'help:the help of a command'\n"
         "    )\n"
         "    if (( CURRENT == 2 )); then\n"
         "        _describe -t commands command commands\n"
         "        return\n"
         "    fi\n"
         "    local cmd=$words[2]\n"
         "    shift words\n"
         "    (( CURRENT-- ))\n"
         "    case $cmd in\n"
         "    help) _describe -t commands command commands ;;\n";
    // Each command becomes one case arm with a single _arguments call, its specs joined by
    // backslash and newline; the last spec offers files for the operands.
    for (const CommandSpec& c : Commands()) {
        s += std::string("    ") + c.name + ")\n        _arguments -s";
        for (const OptionSpec& o : Options()) {
            if (!(o.commands & Bit(c.command))) continue;
            const std::string help = "[" + ZshText(L10n::tr(o.help)) + "]";
            std::string action;
            if (o.value != Value::None)
                action = std::string(o.value == Value::Optional ? "::" : ":") + o.valueName + ":" +
                         (o.file              ? "_files"
                          : o.choices.empty() ? " "
                                              : "(" + Words(o.choices) + ")");
            const std::string eq = o.value == Value::Required   ? "="
                                   : o.value == Value::Optional ? "=-"
                                                                : "";
            // With a short name x and a long name n that needs a value, this writes '(-x
            // --n)'{-x,--n=}'[help]...', which the shell expands to two specs.
            if (o.shortName)
                s += std::string(" \\\n            '(-") + o.shortName + " --" + o.name + ")'{-" +
                     o.shortName + ",--" + o.name + eq + "}'" + help + action + "'";
            else
                s += std::string(" \\\n            '--") + o.name + eq + help + action + "'";
        }
        s += " \\\n            '*:file:_files' ;;\n";
    }
    s += "    esac\n"
         "}\n"
         "_quillora_odds \"$@\"\n";
    return s;
}

// Makes the result for a wrong command line. With a command the hint names that command's help, as
// in "quillora-odds show --help"; with null it names the general one.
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
    // Always and Never decide at once, whatever the terminal or NO_COLOR says; only Auto goes on
    // to the tests below.
    switch (when) {
        case When::Always:
            return true;
        case When::Never:
            return false;
        case When::Auto:
            break;
    }
    const bool refused = env.noColor && *env.noColor;
    // An unset or empty TERM counts as a terminal without colours, the same as "dumb".
    const bool dumb = !env.term || !*env.term || std::string_view(env.term) == "dumb";
    return env.stdoutIsTerminal && !refused && !dumb;
}

// The text may take 100 columns, or more where the terminal is wider.
int Width(const Environment& env) {
    int width = 100;
    // env.columns, when set, settles the matter even if it cannot be used, and the terminal is
    // then not asked. "132" gives 132; "80", "132x" and "10000" all leave 100. A number too large
    // for long comes back from strtol as the largest long and fails the upper limit as well.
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
    // Skips the program's name; with argc 0 there is none to skip and the list is empty.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    Parsed result;
    if (args.empty()) return Usage(L10n::tr("no command given"), nullptr);
    const std::string& first = args[0];
    // --help and -h win here whatever follows them, while "help" is the general help only when it
    // stands alone.
    if (first == "--help" || first == "-h" || (first == "help" && args.size() == 1)) {
        result.what = Parsed::Help;
        result.text = GeneralHelp();
        return result;
    }
    if (first == "help") {
        // args[1] exists, because "help" by itself has returned above.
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
        // A leading dash suggests an option typed before the command, so the message explains the
        // order instead of calling it an unknown command.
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
    // Defaults pass through the same apply as typed values, and before them, so that a typed value
    // replaces the default. What apply returns is dropped here, so a default in the table must be
    // one its option accepts.
    for (const OptionSpec& o : Options())
        if ((o.commands & Bit(info->command)) && o.defaultValue && o.apply)
            o.apply(r, o.defaultValue);

    // Holds the long names of the options typed, whichever spelling was used. Defaults are not
    // entered, so check can tell a value that was asked for from one that was merely preset.
    std::set<std::string> given;
    bool help = false;
    bool version = false;
    bool optionsEnd = false;
    const auto notHere = [&](const std::string& shown) {
        return Usage(Arg(L10n::tr("%1: not an option of %2"), {shown, info->name}), info);
    };
    // Starts after the command's name. The body moves k on by itself when an option takes the next
    // word as its value.
    for (std::size_t k = 1; k < args.size(); ++k) {
        const std::string& a = args[k];
        // A lone "-" is a FILE, standard input, and so is every word after "--". The test for an
        // empty word comes before a[0] is looked at, and an empty word counts as a FILE too.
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
            // For "--kind=win" the = is at 6, so the name is the 4 characters from 2, "kind", and
            // the value "win". "--kind=" gives a value that is present but empty, which is not the
            // same as none and does not take the next word.
            name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            if (eq != std::string::npos) value = a.substr(eq + 1);
        } else {
            name = a.substr(1, 1);
            // The rest of a short option's word is its value: "-r10" gives the name r and the
            // value 10, "-r" no value yet.
            if (a.size() > 2) value = a.substr(2);
        }
        const OptionSpec* o = FindOption(name, !isLong, info->command);
        const std::string shown = isLong ? "--" + name : "-" + name;
        if (!o) {
            // Looks through the options of all commands, to tell one that exists but does not
            // belong to this command from one that is unknown.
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
        // Short options cannot be joined: in "-ab" the b is read as a's value, which an option
        // without values refuses. The message shows the whole word, since it may be the name of a
        // file.
        if (o->value == Value::None && value) {
            if (!isLong)
                return Usage(Arg(L10n::tr("%1: unknown option; a FILE whose name begins with - "
                                          "is reached as ./%1 or after --"),
                                 {a}),
                             info);
            return Usage(Arg(L10n::tr("%1: takes no value"), {shown}), info);
        }
        // The next word is taken whatever it looks like, so "-o -" gives the value "-" and a value
        // may begin with a dash.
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
            // Without a value of its own the option takes the one the table sets for its bare
            // form.
            if (!value) value = o->bare;
        }
        given.insert(o->name);
        // help and version are only noted here, so a wrong option elsewhere on the line is still
        // reported instead of being passed over.
        if (std::string_view(o->name) == "help") {
            help = true;
        } else if (std::string_view(o->name) == "version") {
            version = true;
        } else if (o->apply) {
            // apply stores the value in the request and answers with an empty string, or with a
            // message when the value is wrong. An option without a value gets an empty string.
            const std::string wrong = o->apply(r, value ? *value : std::string());
            if (!wrong.empty()) return Usage(wrong, info);
        }
    }
    // Help comes before version and before check, so "show --help" works without a FILE, which
    // check might ask for.
    if (help) {
        result.what = Parsed::Help;
        result.text = CommandHelp(*info);
        return result;
    }
    if (version) {
        result.what = Parsed::Version;
        return result;
    }
    // Runs last because it judges the options and files together, which no single apply can do
    // while the line is still being read.
    const std::string wrong = info->check(r, given);
    if (!wrong.empty()) return Usage(wrong, info);
    // Colour is for the text format alone; with another format even a request for colour at all
    // times leaves it off. It is worked out here, once the format and the colour choice are final.
    r.colour = r.format == Format::Text && ColourOn(r.colourWhen, env);
    r.width = Width(env);
    result.what = Parsed::Run;
    return result;
}

}  // namespace qodds
