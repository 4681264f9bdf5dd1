#!/usr/bin/env bash
# Builds the Debian package korvane_<version>_amd64.deb in this folder: a
# clean Release build of a fresh checkout of the current commit (changes not
# committed yet are left out), packaged by CPack, then checked with lintian,
# desktop-file-validate and appstreamcli. Installs the Debian packages it
# needs when they are missing, as ./run.sh does.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
korvane_install_deps "${korvane_package_tools[@]}"

work=build-package
rm -rf "$work"
mkdir -p "$work/source"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  commit=$(git rev-parse --short HEAD)
  if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "Note: changes not committed are not packaged; the package is made of commit $commit."
  fi
  git archive --format=tar HEAD | tar -x -C "$work/source"
else
  # An unpacked source archive: its files, without build folders.
  tar -c --exclude='./build*' --exclude='./example-output' . | tar -x -C "$work/source"
fi

# Debian's hardening flags (stack protector, fortified functions, read-only
# relocations, bound at start); the Release flags that follow them keep the optimisation.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$work/source" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF >/dev/null
cmake --build "$work/build" -j"$jobs"
(cd "$work/build" && cpack -G DEB >/dev/null)
deb=$(cd "$work/build" && ls korvane_*_amd64.deb)
mv "$work/build/$deb" .

echo
echo "Checking $deb"
contents=$work/contents
dpkg-deb -x "$deb" "$contents"
desktop-file-validate "$contents"/usr/share/applications/*.desktop
appstreamcli validate --no-net --explain "$contents"/usr/share/metainfo/*.metainfo.xml
# lintian fails on errors; its warnings and notes are shown.
lintian --fail-on error --display-info "$deb"
echo
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
echo
echo "Made $deb ($(du -h "$deb" | cut -f1)). Install it with: apt-get install ./$deb"
