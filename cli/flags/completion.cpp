// The bash and zsh completions, made from the option table as --help is.
#include "cli/flags/help.h"
#include "cli/flags/table.h"
#include "cli/l10n/l10n.h"

namespace qodds {
namespace {

// The words of an option's values, for a shell's list.
std::string Words(const std::vector<const char*>& words) {
    // Joins with single blanks and none at the ends: {"a", "b"} gives "a b", an empty list an
    // empty string.
    std::string s;
    for (const char* w : words) s += (s.empty() ? "" : " ") + std::string(w);
    return s;
}

// A help text as zsh's _arguments takes it between brackets.
std::string ZshText(const std::string& text) {
    // The text ends up inside single quotes and brackets. A bracket would end the help early, so
    // it becomes a parenthesis; a quote closes the string, adds an escaped quote and reopens it; a
    // colon is escaped because zsh splits at colons. So "it's [a:b]" becomes "it'\''s (a\:b)".
    // Going byte by byte is enough for UTF-8, where these ASCII bytes do not occur inside a longer
    // character.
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

}  // namespace

std::string BashCompletion() {
    std::string commands;
    // The blank after the last name parts it from the "help" that follows in the script.
    for (const CommandSpec& c : Commands()) commands += std::string(c.name) + " ";
    // The script works in stages: the first word completes to a command, then a case on command
    // and option completes a value, and what is left completes to option names or files. Words
    // from the tables stand inside single quotes here, so they must contain none.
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
    // One case arm for each pair of command and option that takes a value, matching the long and,
    // where there is one, the short spelling. Options without a value get no arm, so the word
    // after them goes on to the names and files below.
    for (const CommandSpec& c : Commands()) {
        for (const OptionSpec& o : Options()) {
            if (!(o.commands & Bit(c.command)) || o.value == Value::None) continue;
            std::string pattern = std::string("\"") + c.name + " --" + o.name + "\"";
            if (o.shortName) pattern += std::string(" | \"") + c.name + " -" + o.shortName + "\"";
            s += "    " + pattern + ")\n";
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
        // Each name was added with a blank before it, and substr(1) drops the first. It throws on
        // an empty string, so every command needs at least one option in the table.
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

// The command list is offered for the second word. After that the script shifts the program's name
// away and lowers CURRENT to match, so that _arguments sees the command as its first word and
// counts positions from there.
std::string ZshCompletion() {
    std::string s =
        "#compdef quillora-odds\n"
        "# zsh completion for quillora-odds, made from its option table by\n"
        "# quillora-odds --completion zsh\n"
        "_quillora_odds() {\n"
        "    local -a commands\n"
        "    commands=(\n";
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
    for (const CommandSpec& c : Commands()) {
        s += std::string("    ") + c.name + ")\n        _arguments -s";
        for (const OptionSpec& o : Options()) {
            if (!(o.commands & Bit(c.command))) continue;
            const std::string help = "[" + ZshText(L10n::tr(o.help)) + "]";
            std::string action;
            // Builds the part after the help text. One colon marks a value that must follow, two
            // an optional one; a value N with the words a and b gives ":N:(a b)". A single blank
            // as the action tells zsh that a value is due but that there is nothing to offer for
            // it.
            if (o.value != Value::None)
                action = std::string(o.value == Value::Optional ? "::" : ":") + o.valueName + ":" +
                         (o.file              ? "_files"
                          : o.choices.empty() ? " "
                                              : "(" + Words(o.choices) + ")");
            // "=" lets the value follow the equals sign or stand as the next word; "=-" accepts it
            // only after the equals sign.
            const std::string eq = o.value == Value::Required   ? "="
                                   : o.value == Value::Optional ? "=-"
                                                                : "";
            // The list in parentheses stops zsh from offering one spelling once the other is
            // typed. The braces stand outside the quotes so that the shell expands them into two
            // specs sharing one help text.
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

}  // namespace qodds
