"""The tool's includes run one way: each folder of cli/ may include only
the folders below it, and none outside the tool's reach. Prints every
include that runs back up and exits 1 when there is one."""
import os
import re
import sys

# Who may include whom, below themselves: the front over the commands'
# libraries, those over the model, the model over the intake, and l10n
# below them all; the modules know the tables' types and the libraries
# whose functions they hand out.
BELOW = {
    "l10n": set(),
    "intake": {"l10n"},
    "model": {"intake", "l10n"},
    "flags": {"model", "intake", "l10n"},
    "print": {"model", "intake", "l10n"},
    "store": {"model", "intake", "l10n"},
    "draw": {"model", "intake", "l10n"},
    "watch": {"store", "print", "model", "intake", "l10n"},
    # The page server draws by the charts' toolkit-free rules alone.
    "serve": {"watch", "store", "print", "draw", "model", "intake", "l10n"},
    "modules": {"watch", "serve", "store", "draw", "model", "intake", "l10n"},
    "front": {"flags", "print", "store", "draw", "modules", "model", "intake", "l10n"},
}
# Outside the tool: the odds libraries and the toolkit-free base for all; the
# viewer's window, toolkit and resources for the drawing alone, and the
# program's version for the front.
OUTSIDE = {"odds", "winplat/base"}
ALSO = {"draw": {"ui", "res", "winplat/qt"}, "front": {"res/version.h"}}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path):
    parts = path.split("/")
    return parts[1] if len(parts) > 2 else "front"


def check(root):
    wrong = []
    for dirpath, _, files in os.walk(os.path.join(root, "cli")):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            rel = os.path.relpath(os.path.join(dirpath, name), root)
            mine = folder_of(rel)
            with open(os.path.join(root, rel), encoding="utf-8") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                if target.startswith("cli/"):
                    theirs = folder_of(target)
                    if theirs != mine and theirs not in BELOW[mine]:
                        wrong.append(f"{rel}: {target}: {mine} may not include {theirs}")
                elif not any(target.startswith(o + "/") or target == o
                             for o in OUTSIDE | ALSO.get(mine, set())):
                    wrong.append(f"{rel}: {target}: outside what {mine} may include")
    return wrong


if __name__ == "__main__":
    problems = check(os.path.abspath(sys.argv[1]))
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)
