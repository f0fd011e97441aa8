#!/usr/bin/env bash
# deb_test.sh BUILD_DIR APP_ID: makes the Debian package of the build as
# `make deb` does, checks it with lintian, installs it with apt-get into this
# machine, runs the installed programs, looks the desktop entry up as the
# desktop does, and removes the package again. Skips (77) unless
# QUILLORA_TEST_PACKAGE=1, and where it cannot install: not root, no apt-get,
# or a quillora package already installed.
set -uo pipefail
build=$1 id=$2
skip() {
  echo "SKIP: $*"
  exit 77
}
# It changes the system (installs and purges a package): only when asked,
# as `make test-package` and CI ask.
[ "${QUILLORA_TEST_PACKAGE:-}" = 1 ] ||
  skip "installs and removes the quillora package; run it with make test-package"
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
command -v apt-get >/dev/null && command -v dpkg-query >/dev/null || skip "no apt-get here"
command -v cpack >/dev/null || skip "no cpack"
grep -q '^QUILLORA_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null &&
  skip "a sanitizer build is no package to install"
if dpkg-query -W -f='${Status}' quillora 2>/dev/null | grep -q 'install ok installed'; then
  skip "a quillora package is installed already; it is left alone"
fi
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
work=$(mktemp -d /tmp/quillora-deb-XXXXXX) || exit 1
# apt's sandbox user must reach the package.
chmod 755 "$work"
installed=
cleanup() {
  if [ -n "$installed" ]; then
    apt-get remove --purge -y -qq -o DPkg::Lock::Timeout=300 quillora >"$work/remove.log" 2>&1 ||
      { echo "FAIL: apt-get remove" >&2; cat "$work/remove.log" >&2; }
  fi
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack"; exit 1; }
deb=$(ls "$work"/quillora_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { fail "no package made"; exit 1; }
case "$(basename "$deb")" in
  quillora_1.0.1.0_*.deb) ;;
  *) fail "package named $(basename "$deb")" ;;
esac

# lintian: no error (it warns of running as root; that is no finding).
if command -v lintian >/dev/null; then
  out=$(lintian --fail-on error "$deb" 2>&1) || fail "lintian: $out"
  grep '^E: ' <<<"$out" && fail "lintian errors"
else
  fail "lintian is not installed (packages/debian-test.txt names it)"
fi
# Stripped binaries, dependencies from dpkg-shlibdeps.
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt libraries: $(dpkg-deb -f "$deb" Depends)"
mkdir "$work/unpacked" && dpkg-deb -x "$deb" "$work/unpacked"
for bin in quillora quillora-odds; do
  readelf -S "$work/unpacked/usr/bin/$bin" | grep -qE '\.symtab|\.debug_info' && fail "$bin is not stripped"
done

if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  -o DPkg::Lock::Timeout=300 "$deb" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "apt-get install $deb"
  exit 1
fi
installed=yes

out=$(/usr/bin/quillora-odds --version) || fail "quillora-odds --version: exit $?"
[ "$out" = "quillora-odds 1.0.1.0" ] || fail "quillora-odds --version says: $out"
LANGUAGE= LC_ALL= LANG=ja_JP.UTF-8 /usr/bin/quillora-odds --help | grep -q '使い方' ||
  fail "the installed quillora-odds does not speak Japanese"
/usr/bin/quillora-odds list /dev/null >/dev/null 2>&1
[ $? -eq 1 ] || fail "quillora-odds list of an empty file"
# The desktop entry, by its id, where the desktop looks (XDG_DATA_DIRS).
entry=
IFS=: read -ra dirs <<<"${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
for d in "${dirs[@]}"; do
  [ -f "$d/applications/$id.desktop" ] && { entry=$d/applications/$id.desktop; break; }
done
[ "$entry" = "/usr/share/applications/$id.desktop" ] || fail "desktop entry found at '$entry'"
if [ -n "$entry" ]; then
  exe=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ "$(command -v "$exe")" = /usr/bin/quillora ] || fail "the entry's Exec=$exe is not /usr/bin/quillora"
  desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
fi
[ -f "/usr/share/icons/hicolor/48x48/apps/$id.png" ] || fail "no icon"
[ "$(man -w quillora-odds 2>/dev/null)" = /usr/share/man/man1/quillora-odds.1.gz ] ||
  fail "man does not find quillora-odds(1)"
[ "$(man -w -L ja quillora-odds 2>/dev/null)" = /usr/share/man/ja/man1/quillora-odds.1.gz ] ||
  fail "man -L ja does not find the Japanese page"
bash -c 'source /usr/share/bash-completion/completions/quillora-odds && complete -p quillora-odds' \
  >/dev/null || fail "the bash completion does not load"

apt-get remove --purge -y -qq -o DPkg::Lock::Timeout=300 quillora >"$work/remove.log" 2>&1 ||
  { cat "$work/remove.log" >&2; fail "apt-get remove"; }
installed=
[ ! -e /usr/bin/quillora-odds ] || fail "/usr/bin/quillora-odds is left after the removal"
[ ! -e "/usr/share/applications/$id.desktop" ] || fail "the desktop entry is left after the removal"

[ "$failures" -eq 0 ] || exit 1
echo "Debian package OK"
