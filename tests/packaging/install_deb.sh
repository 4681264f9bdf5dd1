#!/usr/bin/env bash
# The Debian package of a finished build, installed as a user installs it:
#   tests/packaging/install_deb.sh BUILD
# packages BUILD with CPack (no second build), installs the package with
# apt-get, runs korvane-cli on the installed examples and compares its report
# with the build's own, starts korvane without a display on an example file,
# then purges the package and checks that none of its files is left.
# It changes the machine, so it runs only as root with apt-get, and never
# where a korvane package is installed already; otherwise it says why it is
# skipped and succeeds.
set -euo pipefail
build=$(cd "${1:?usage: install_deb.sh BUILD}" && pwd)

skip() { echo "Debian package test skipped: $*"; exit 0; }
[ "$(id -u)" -eq 0 ] || skip "it installs a package, which needs root"
for tool in apt-get dpkg dpkg-shlibdeps cpack; do
  command -v $tool >/dev/null || skip "$tool is not available"
done
if dpkg-query -W -f='${Status}' korvane 2>/dev/null | grep -q "ok installed"; then
  skip "a korvane package is installed on this machine already"
fi

fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
installed=false
cleanup() {
  if $installed; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq korvane >/dev/null 2>&1 || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
start=$SECONDS

(cd "$build" && cpack -G DEB -B "$tmp/package" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log"; fail "cpack"; }
deb=$(ls "$tmp"/package/korvane_*_amd64.deb)
dpkg-deb -c "$deb" | awk '{print substr($6, 2)}' | grep -v '/$' >"$tmp/files"

installed=true
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$tmp/apt.log" 2>&1 ||
  { cat "$tmp/apt.log"; fail "apt-get install"; }
[ "$(command -v korvane-cli)" = /usr/bin/korvane-cli ] || fail "korvane-cli is not /usr/bin/korvane-cli"
korvane-cli --version | grep -q "^korvane-cli " || fail "korvane-cli --version"

# The installed examples give the report the build gives for the source tree's.
examples=/usr/share/korvane/examples
run_example() { # program, examples folder, report
  "$1" --quiet --variables "$2/papionin_vars.qmt" --data "$2/papionin.zel" --links "$2/papionin_links.qmt" \
    --perms 99 --report "$3"
}
run_example korvane-cli "$examples" "$tmp/installed.txt"
run_example "$build/src/cli/korvane-cli" "$(cd "$build/share/korvane/examples" && pwd -P)" "$tmp/built.txt"
sed -i -e "s|$examples|EXAMPLES|g" -e '/^Date/d' "$tmp/installed.txt"
sed -i -e "s|$(cd "$build/share/korvane/examples" && pwd -P)|EXAMPLES|g" -e '/^Date/d' "$tmp/built.txt"
diff "$tmp/built.txt" "$tmp/installed.txt" || fail "the installed program's report differs"

# dpkg's triggers took up the menu entry and the file types.
grep -q 'application/x-korvane-zel' /usr/share/mime/globs2 || fail "the file types are not in the MIME database"
if [ -f /usr/share/applications/mimeinfo.cache ]; then
  grep -q 'io.github.korvane.Korvane.desktop' /usr/share/applications/mimeinfo.cache ||
    fail "the menu entry is not a handler in mimeinfo.cache"
fi
if command -v man >/dev/null; then
  man -w korvane-cli >/dev/null || fail "man korvane-cli finds no page"
fi

# The window program starts, opens the file named on its command line and
# remembers its folder in its settings file; it runs until stopped.
if [ -x /usr/bin/korvane ]; then
  ini=$tmp/settings/Korvane.ini
  KORVANE_SETTINGS_DIR=$tmp/settings QT_QPA_PLATFORM=offscreen korvane "$examples/papionin.zel" \
    >"$tmp/korvane.log" 2>&1 &
  pid=$!
  for _ in $(seq 300); do
    grep -qi "^Directory=$examples/\$" "$ini" 2>/dev/null && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  if ! kill $pid 2>/dev/null; then
    cat "$tmp/korvane.log"
    fail "korvane ended before it was stopped"
  fi
  wait $pid || true
  grep -qi "^Directory=$examples/\$" "$ini" ||
    fail "korvane did not open $examples/papionin.zel within 30 s: $(cat "$ini" 2>/dev/null)"
fi

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq korvane >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log"; fail "apt-get purge"; }
installed=false
left=$(while read -r f; do [ ! -e "$f" ] || echo "$f"; done <"$tmp/files")
[ -z "$left" ] || fail "files left after purge: $left"
for dir in /usr/share/korvane /usr/share/doc/korvane; do
  [ ! -e "$dir" ] || fail "$dir is left after purge"
done
! grep -q 'x-korvane' /usr/share/mime/globs2 || fail "the file types are left in the MIME database"
echo "Debian package test passed: $(basename "$deb") installed, run and purged ($((SECONDS - start)) s)"
