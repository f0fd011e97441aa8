#!/usr/bin/env bash
# check_install.sh BUILD_DIR APP_ID STAGE: installs the build into STAGE through
# DESTDIR, with --prefix /usr and with the configured prefix, and checks what
# lands there.
set -uo pipefail
build=$1 id=$2 stage=$3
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
)
for size in 16 32 48 64 128; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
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

[ "$failures" -eq 0 ] || exit 1
echo "install tree OK"
