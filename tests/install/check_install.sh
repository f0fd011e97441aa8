#!/usr/bin/env bash
# check_install.sh BUILD_DIR APP_ID STAGE SOURCE_DIR: installs the build into
# STAGE through DESTDIR, with --prefix /usr and with the configured prefix,
# and as `make install` does, and checks what lands there; then that
# `make uninstall` takes it all away again.
set -uo pipefail
build=$1 id=$2 stage=$3 src=$4
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$stage"
# Installed paths below a prefix.
expected=(
  bin/quillora
  bin/quillora-odds
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/man/man1/quillora.1
  share/man/man1/quillora-odds.1
  share/man/ja/man1/quillora-odds.1
  share/doc/quillora/LICENSE
  share/doc/quillora/README.md
  share/bash-completion/completions/quillora-odds
  share/doc/quillora/samples/README.md
  share/doc/quillora/samples/tokyo-20261107.odds
  share/doc/quillora/samples/kyoto-20261107.odds
  share/doc/quillora/samples/nakayama-20261114-0830.odds
)
for size in 16 32 48 64 128; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
# The tool's modules, in its private library folder.
moddir=$(sed -n 's/^QUILLORA_ODDS_MODULE_DIR:STRING=//p' "$build/CMakeCache.txt")
for m in draw db pg archive; do
  expected+=("$moddir/quillora-odds-$m.so")
done

check_tree() {  # root prefix
  local root=$1 prefix=$2
  for f in "${expected[@]}"; do
    [ -f "$root$prefix/$f" ] || fail "$prefix/$f not installed under $root"
  done
  [ -x "$root$prefix/bin/quillora" ] || fail "$prefix/bin/quillora is not executable"
  # Nothing lands outside the prefix.
  local stray
  stray=$(cd "$root" && find . -type f | sed 's|^\.||' | grep -v "^$prefix/" || true)
  [ -z "$stray" ] || fail "installed outside $prefix: $stray"
}

DESTDIR="$stage/usr-prefix" cmake --install "$build" --prefix /usr >/dev/null ||
  fail "cmake --install --prefix /usr"
check_tree "$stage/usr-prefix" /usr

configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
DESTDIR="$stage/configured" cmake --install "$build" >/dev/null || fail "cmake --install"
check_tree "$stage/configured" "$configured"

root=$stage/usr-prefix/usr/share
desktop=$root/applications/$id.desktop
metainfo=$root/metainfo/$id.metainfo.xml
manpage=$root/man/man1/quillora.1

out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate says: $out"
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"

# The entry: the id is the icon's name, the window's class is the one the
# program's windows carry, and it takes no files.
grep -qx "Icon=$id" "$desktop" || fail "Icon is not $id"
grep -q '^Name\[ja\]=' "$desktop" || fail "no Name[ja]"
grep -q '^Comment\[ja\]=' "$desktop" || fail "no Comment[ja]"
grep -qx 'StartupWMClass=quillora' "$desktop" || fail "StartupWMClass is not quillora"
grep -q '^MimeType=' "$desktop" && fail "the entry names MIME types"
grep -q '%[fFuU]' "$desktop" && fail "the entry passes files on the command line"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "no MIT project licence"
grep -q "<release version=\"1.0.1.0\"" "$metainfo" || fail "no release 1.0.1.0"
grep -q '<content_rating type="oars-' "$metainfo" || fail "no OARS content rating"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "metainfo does not launch $id.desktop"

# man(1) renders the page without a warning (Japanese needs a UTF-8 locale).
out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null)
[ -z "$out" ] || fail "man --warnings: $out"
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$manpage" 2>/dev/null | tr -s ' \n' '  ' | grep -q 'takes no arguments' ||
  fail "the manual page does not render its text"

# The installed icons are the ones the build made.
for size in 16 32 48 64 128; do
  cmp -s "$build/data/icons/hicolor/${size}x${size}/apps/$id.png" \
    "$root/icons/hicolor/${size}x${size}/apps/$id.png" || fail "icon ${size}px differs from the build's"
done

# The zsh completion where zsh looks: Debian's folder for packages below
# /usr, site-functions elsewhere.
ls "$stage"/usr-prefix/usr/share/zsh/*/_quillora-odds >/dev/null 2>&1 || fail "no zsh completion"
# The manual pages name each other.
grep -q '^\.BR quillora\\-odds (1)' "$root/man/man1/quillora.1" || fail "quillora(1) does not name quillora-odds(1)"
grep -q '<binary>quillora-odds</binary>' "$metainfo" || fail "metainfo does not provide quillora-odds"
# The installed tool speaks Japanese: its translation is built in, and no
# translation file is installed beside it.
[ ! -e "$stage/usr-prefix/usr/share/quillora/translations" ] ||
  fail "a translation folder is installed, which nothing reads"
LANGUAGE= LC_ALL= LANG=ja_JP.UTF-8 "$stage/usr-prefix/usr/bin/quillora-odds" --help | grep -q '使い方' ||
  fail "the installed quillora-odds does not speak Japanese"

# The installed tool finds its modules below its own prefix: it unpacks,
# draws and stores.
day=$stage/day.odds
"$build/tools/quillora-oddsgen" --course 4 --date 20261107 --meeting 5 --day 1 --seed 7 -o "$day" ||
  fail "quillora-oddsgen"
gzip -c "$day" >"$day.gz"
for tree in "$stage/usr-prefix/usr" "$stage/configured$configured"; do
  tool=$tree/bin/quillora-odds
  [ "$("$tool" list "$day.gz" 2>&1 | wc -l)" -eq 13 ] || fail "$tool list of a gzip file: $("$tool" list "$day.gz" 2>&1)"
  out=$(QT_QPA_PLATFORM=minimal "$tool" png -o "$stage/day.png" "$day" 2>&1) || fail "$tool png: $out"
  [ "$(head -c 4 "$stage/day.png" | tail -c 3)" = PNG ] || fail "$tool png wrote no PNG"
  rm -f "$stage/day.sqlite" "$stage/day.png"
  out=$("$tool" store --db "$stage/day.sqlite" "$day" 2>&1) || fail "$tool store: $out"
done

# make install: stripped binaries, and make uninstall removes every file.
made=$stage/make
make -s -C "$src" install-built BUILD="$build" PREFIX=/usr DESTDIR="$made" >/dev/null ||
  fail "make install-built"
for bin in quillora quillora-odds; do
  [ -x "$made/usr/bin/$bin" ] || fail "make install: no $bin"
  readelf -S "$made/usr/bin/$bin" | grep -qE '\.symtab|\.debug_info' && fail "make install: $bin is not stripped"
done
check_tree "$made" /usr
make -s -C "$src" uninstall BUILD="$build" PREFIX=/usr DESTDIR="$made" >/dev/null ||
  fail "make uninstall"
left=$(find "$made" -type f -o -type l)
[ -z "$left" ] || fail "make uninstall left: $left"
[ ! -e "$made/usr/share/quillora" ] || fail "make uninstall left the program's own folder"
[ ! -e "$made/usr/share/doc/quillora" ] || fail "make uninstall left the documentation folder"

[ "$failures" -eq 0 ] || exit 1
echo "install tree OK"
