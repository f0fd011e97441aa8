#!/usr/bin/env bash
# Installs whichever packages of the named lists are missing:
# `install-deps.sh run` for the viewer, `install-deps.sh run test` for the tests
# as well, `install-deps.sh format` for clang-format. Debian and Ubuntu go
# through apt-get (packages/debian-LIST.txt), Fedora through dnf
# (packages/fedora-LIST.txt). Elsewhere, or without root or sudo, it names
# what is needed and exits 1.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 0 ] && set -- run

say() { echo "install-deps: $*" >&2; }

# The family of the running system: debian, fedora or unknown.
family() {
  local id="" like="" file=${QUILLORA_OS_RELEASE:-/etc/os-release}
  if [ -r "$file" ]; then
    id=$(. "$file" && echo "${ID:-}")
    like=$(. "$file" && echo "${ID_LIKE:-}")
  fi
  case " $id $like " in
    *" debian "* | *" ubuntu "*) echo debian ;;
    *" fedora "*) echo fedora ;;
    *) echo unknown ;;
  esac
}

# The packages of the lists, comments and blank lines left out.
packages() {  # system list...
  local system=$1 list file
  shift
  for list in "$@"; do
    file=$here/packages/$system-$list.txt
    if [ ! -r "$file" ]; then
      say "no package list $file"
      exit 2
    fi
    sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$file"
  done
}

# Tells what to install by hand and how to go on without it, then ends.
give_up() {  # reason package...
  local reason=$1
  shift
  say "$reason"
  say "the build needs these packages (names as Debian and Ubuntu call them): $*"
  say "install them (or your system's equivalents), then run make again with SKIP_DEPS=1,"
  say "for example: make run SKIP_DEPS=1"
  exit 1
}

have() { command -v "$1" >/dev/null 2>&1; }

system=$(family)
case "$system" in
  debian) have apt-get && have dpkg-query || system=unknown ;;
  fedora) have dnf && have rpm || system=unknown ;;
esac

if [ "$system" = unknown ]; then
  mapfile -t wanted < <(packages debian "$@")
  give_up "this system is neither Debian/Ubuntu with apt-get nor Fedora with dnf; nothing was installed" \
    "${wanted[@]}"
fi

# QUILLORA_DEPS_STAMP names a file that remembers a check that found
# nothing missing: while the lists and the system's package database stay
# as they were, nothing can be missing, and nothing is asked again.
stamp=${QUILLORA_DEPS_STAMP:-}
stamp_key() {
  local list
  {
    echo "$system $*"
    for list in "$@"; do cat "$here/packages/$system-$list.txt" 2>/dev/null; done
    stat -c '%Y %s' /var/lib/dpkg/status /var/lib/rpm 2>/dev/null || true
  } | cksum
}
if [ -n "$stamp" ] && [ -r "$stamp" ] && [ "$(cat "$stamp")" = "$(stamp_key "$@")" ]; then
  exit 0
fi
remember() { [ -z "$stamp" ] || { mkdir -p "$(dirname "$stamp")" && stamp_key "$@" >"$stamp"; }; }

installed() {  # package
  if [ "$system" = debian ]; then
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
  else
    rpm -q --whatprovides "$1" >/dev/null 2>&1
  fi
}

# What each list lacks, a package once even where two lists name it.
missing=()
declare -A seen=()
lines=()
for list in "$@"; do
  mapfile -t wanted < <(packages "$system" "$list")
  lacking=()
  for pkg in "${wanted[@]}"; do
    [ -n "${seen[$pkg]:-}" ] && continue
    seen[$pkg]=1
    installed "$pkg" || lacking+=("$pkg")
  done
  if [ ${#lacking[@]} -gt 0 ]; then
    missing+=("${lacking[@]}")
    lines+=("$list: installing ${#lacking[@]} package(s): ${lacking[*]}")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  remember "$@"
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
  else
    installer="apt-get install"
    [ "$system" = fedora ] && installer="dnf install"
    say "not root and no sudo: cannot install the missing packages"
    say "as root run: $installer ${missing[*]}"
    say "or, once they are installed another way: make run SKIP_DEPS=1"
    exit 1
  fi
fi

# A line per list; the package tool's own output only when it fails.
for line in "${lines[@]}"; do say "$line"; done
log=$(mktemp "${TMPDIR:-/tmp}/install-deps-XXXXXX")
trap 'rm -f "$log"' EXIT
# A PostgreSQL server's package makes a cluster and starts it as a service;
# the tests start servers of their own in temporary folders and need only
# the programs. So no service is started during the install (policy-rc.d,
# unless the system has one of its own), and a cluster that the install
# made is stopped and removed again.
policy=${QUILLORA_POLICY_RC_D:-/usr/sbin/policy-rc.d}
server=
for pkg in "${missing[@]}"; do
  [[ $pkg =~ ^postgresql(-[0-9]+)?$ ]] && server=1
done
clusters() { command -v pg_lsclusters >/dev/null 2>&1 && pg_lsclusters -h 2>/dev/null | awk '{print $1 "/" $2}'; }
before=()
own_policy=
if [ "$system" = debian ] && [ -n "$server" ]; then
  mapfile -t before < <(clusters)
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\n# install-deps.sh: no service started while it installs\nexit 101\n' |
      "${sudo[@]}" tee "$policy" >/dev/null && "${sudo[@]}" chmod 755 "$policy" && own_policy=1
  fi
fi
drop_new_clusters() {
  [ -n "$own_policy" ] && "${sudo[@]}" rm -f "$policy"
  [ -n "$server" ] || return 0
  local c
  for c in $(clusters); do
    [[ " ${before[*]} " == *" $c "* ]] && continue
    "${sudo[@]}" pg_dropcluster --stop "${c%%/*}" "${c#*/}" &&
      say "removed the PostgreSQL cluster $c that the server's package made (the tests start their own)"
  done
}
if [ "$system" = debian ]; then
  { "${sudo[@]}" apt-get update -qq &&
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      "${missing[@]}"; } >"$log" 2>&1
  rc=$?
  drop_new_clusters
  (exit $rc)
else
  "${sudo[@]}" dnf install -y -q "${missing[@]}" >"$log" 2>&1
fi || {
  rc=$?
  cat "$log" >&2
  say "the installation failed (exit $rc); the package tool's messages are above"
  exit "$rc"
}
