#!/usr/bin/env bash
# The set-up script's branches, with stand-ins for the package tools: what it
# runs on Debian and Fedora, and what it says where it cannot install.
# install_deps_test.sh SOURCE_DIR
set -uo pipefail
src=$1
# The unprivileged runs must reach the copy, wherever the build tree lies and
# whoever may enter the folders above it: it goes in a folder of its own.
work=$(mktemp -d /tmp/quillora-deps-XXXXXX) || exit 1
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mkdir -p "$work/tree/tools" "$work/tree/packages" "$work/bin" "$work/log"
cp "$src/tools/install-deps.sh" "$work/tree/tools/"
# A list of one package that is installed everywhere and two that are not.
printf '# test list\nbash\n\nquillora-absent-one\nquillora-absent-two # trailing\n' \
  >"$work/tree/packages/debian-probe.txt"
cp "$work/tree/packages/debian-probe.txt" "$work/tree/packages/fedora-probe.txt"
chmod -R a+rX "$work"
chmod a+rwx "$work/log"

# Only the commands the script needs, from the real system.
for tool in bash sed grep id dirname cat env mktemp rm; do
  ln -s "$(command -v $tool)" "$work/bin/$tool"
done
# Stand-ins that record their arguments.
stand_in() {  # name exit-code [stdout]
  printf '#!%s\necho "%s $*" >>%s/log/calls\n%s\nexit %s\n' \
    "$(command -v bash)" "$1" "$work" "${3:-}" "$2" >"$work/bin/$1"
  chmod a+rx "$work/bin/$1"
}
run() {  # os-release-id command...
  printf 'ID=%s\n' "$1" >"$work/os-release"
  shift
  rm -f "$work/log/calls"
  out=$(env -i PATH="$work/bin" QUILLORA_OS_RELEASE="$work/os-release" "$@" \
    bash "$work/tree/tools/install-deps.sh" probe 2>&1)
  rc=$?
}

# Debian, as root: one apt-get install of exactly the missing packages, and
# one line of output for the list however much apt-get prints.
stand_in dpkg-query 0 'case "$*" in *" bash") echo "install ok installed";; esac'
stand_in apt-get 0 'for n in 1 2 3 4 5 6 7 8 9; do echo "Unpacking package $n ..."; done'
run debian
[ $rc -eq 0 ] || fail "debian: exit $rc: $out"
grep -qx 'apt-get install -y -qq --no-install-recommends quillora-absent-one quillora-absent-two' \
  "$work/log/calls" || fail "debian: apt-get calls: $(cat "$work/log/calls" 2>/dev/null)"
[ "$(grep -c 'apt-get install' "$work/log/calls")" = 1 ] || fail "debian: more than one install"
[ "$out" = "install-deps: probe: installing 2 package(s): quillora-absent-one quillora-absent-two" ] ||
  fail "debian: not one line per list: $out"

# Two lists: a line each, a package named by both installed once.
printf 'quillora-absent-two\nquillora-absent-three\n' >"$work/tree/packages/debian-second.txt"
chmod a+r "$work/tree/packages/debian-second.txt"
printf 'ID=debian\n' >"$work/os-release"
rm -f "$work/log/calls"
out=$(env -i PATH="$work/bin" QUILLORA_OS_RELEASE="$work/os-release" \
  bash "$work/tree/tools/install-deps.sh" probe second 2>&1)
[ "$out" = "install-deps: probe: installing 2 package(s): quillora-absent-one quillora-absent-two
install-deps: second: installing 1 package(s): quillora-absent-three" ] ||
  fail "two lists: $out"
grep -qx 'apt-get install -y -qq --no-install-recommends quillora-absent-one quillora-absent-two quillora-absent-three' \
  "$work/log/calls" || fail "two lists: $(cat "$work/log/calls")"

# Ubuntu is the same family.
run ubuntu
grep -q 'apt-get install .* quillora-absent-one quillora-absent-two' "$work/log/calls" ||
  fail "ubuntu: no apt-get install"

# A failing apt-get fails the script and shows what apt-get said.
stand_in apt-get 100 'echo "E: Unable to locate package quillora-absent-one"'
run debian
[ $rc -ne 0 ] || fail "debian: a failed apt-get was reported as success"
grep -q '^E: Unable to locate package quillora-absent-one$' <<<"$out" ||
  fail "debian: apt-get's message not shown: $out"
stand_in apt-get 0

# Fedora, as root: one dnf install of what rpm does not know.
rm -f "$work/bin/apt-get" "$work/bin/dpkg-query"
stand_in rpm 0 '[ "${@: -1}" = bash ] || exit 1'
stand_in dnf 0
run fedora
[ $rc -eq 0 ] || fail "fedora: exit $rc: $out"
grep -qx 'dnf install -y -q quillora-absent-one quillora-absent-two' "$work/log/calls" ||
  fail "fedora: dnf calls: $(cat "$work/log/calls" 2>/dev/null)"

# Neither: a message naming the packages and the way around, exit 1.
rm -f "$work/bin/rpm" "$work/bin/dnf"
run arch
[ $rc -eq 1 ] || fail "unknown system: exit $rc"
grep -q 'quillora-absent-one quillora-absent-two' <<<"$out" || fail "unknown system: packages not named: $out"
grep -q 'SKIP_DEPS=1' <<<"$out" || fail "unknown system: no way around named: $out"
grep -qi 'command not found' <<<"$out" && fail "unknown system: $out"

# Debian named, but no apt-get on the path: the same message.
run debian
[ $rc -eq 1 ] || fail "debian without apt-get: exit $rc"
grep -q 'SKIP_DEPS=1' <<<"$out" || fail "debian without apt-get: $out"

# Not root and no sudo: names the packages and the root command, exit 1.
stand_in dpkg-query 0 'case "$*" in *" bash") echo "install ok installed";; esac'
stand_in apt-get 0
if command -v setpriv >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ]; then
  run debian "$(command -v setpriv)" --reuid=65534 --regid=65534 --clear-groups
  [ $rc -eq 1 ] || fail "no root, no sudo: exit $rc: $out"
  grep -q 'apt-get install quillora-absent-one quillora-absent-two' <<<"$out" ||
    fail "no root, no sudo: root command not named: $out"
  grep -q 'SKIP_DEPS=1' <<<"$out" || fail "no root, no sudo: no way around named: $out"
  [ ! -e "$work/log/calls" ] || ! grep -q 'apt-get' "$work/log/calls" ||
    fail "no root, no sudo: apt-get was run"
  # Not root with sudo: the install goes through sudo.
  stand_in sudo 0 '"$@"'
  run debian "$(command -v setpriv)" --reuid=65534 --regid=65534 --clear-groups
  grep -q '^sudo env DEBIAN_FRONTEND=noninteractive apt-get install' "$work/log/calls" ||
    fail "with sudo: $(cat "$work/log/calls" 2>/dev/null): $out"
else
  echo "not root: the non-root branches are not checked here"
fi

# A PostgreSQL server among the missing: no service may start while it
# installs (a policy-rc.d that says so, removed afterwards), and the cluster
# its package made is dropped; a cluster that was there before is kept.
for tool in tee chmod awk; do
  ln -sf "$(command -v $tool)" "$work/bin/$tool"
done
printf 'bash\npostgresql\n' >"$work/tree/packages/debian-probe.txt"
policy=$work/policy-rc.d
stand_in pg_lsclusters 0 'cat '"$work"'/clusters 2>/dev/null'
stand_in pg_dropcluster 0
stand_in apt-get 0 'case "$*" in *install*)
  [ -x '"$policy"' ] && '"$policy"' postgresql start; echo "policy $?" >>'"$work"'/log/calls
  echo "15 main 5432 online postgres /var/lib/postgresql/15/main" >>'"$work"'/clusters;; esac'
printf '14 old 5433 online postgres /var/lib/postgresql/14/old\n' >"$work/clusters"
chmod a+rw "$work/clusters"
run debian QUILLORA_POLICY_RC_D="$policy"
[ $rc -eq 0 ] || fail "server: exit $rc: $out"
grep -qx 'policy 101' "$work/log/calls" || fail "server: a service could start: $(cat "$work/log/calls")"
grep -qx 'pg_dropcluster --stop 15 main' "$work/log/calls" ||
  fail "server: the new cluster was not dropped: $(cat "$work/log/calls")"
! grep -q 'pg_dropcluster --stop 14' "$work/log/calls" || fail "server: the older cluster was dropped"
[ ! -e "$policy" ] || fail "server: the policy-rc.d was left behind"

# Nothing missing: nothing is run.
printf 'bash\n' >"$work/tree/packages/debian-probe.txt"
run debian
[ $rc -eq 0 ] || fail "nothing missing: exit $rc"
! grep -q 'apt-get' "$work/log/calls" 2>/dev/null || fail "nothing missing: apt-get was run"

[ "$failures" -eq 0 ] || exit 1
echo "install-deps branches OK"
