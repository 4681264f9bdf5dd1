#!/usr/bin/env bash
# Checks of the files that install Korvane on a Linux desktop, one per call:
#   check.sh desktop-entry SOURCE          the menu entry validates
#   check.sh metainfo SOURCE               the AppStream file validates
#   check.sh mime-types SOURCE             the file types compile and claim their extensions
#   check.sh release-notes SOURCE VERSION  changelog and metainfo name this version first
#   check.sh completion SOURCE PROGRAM     bash completion offers the program's options
#   check.sh install BUILD                 what "cmake --install" puts under a prefix
# Exit code 77: the tool the check needs is not installed (CTest: skipped).
set -euo pipefail
what=$1
linux=${2:-}/packaging/linux
id=io.github.korvane.Korvane

need() {
  command -v "$1" >/dev/null || { echo "skipped: $1 is not installed (Debian package $2)"; exit 77; }
}
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

case $what in
  desktop-entry)
    need desktop-file-validate desktop-file-utils
    desktop-file-validate "$linux/$id.desktop"
    grep -qx 'Exec=korvane %f' "$linux/$id.desktop" || fail "Exec is not 'korvane %f'"
    grep -qx 'Categories=Science;Biology;' "$linux/$id.desktop" || fail "Categories"
    # Every type the file-types file declares is one the menu entry handles.
    for type in $(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$linux/korvane-mime.xml"); do
      grep -q "^MimeType=.*$type;" "$linux/$id.desktop" || fail "the menu entry does not handle $type"
    done
    ;;
  metainfo)
    need appstreamcli appstream
    appstreamcli validate --no-net --explain "$linux/$id.metainfo.xml"
    # The screenshot is a file of this repository, as the web site serves it.
    for image in $(sed -n 's|.*<image>[^<]*/raw/main/\([^<]*\)</image>.*|\1|p' "$linux/$id.metainfo.xml"); do
      [ -f "$2/$image" ] || fail "the screenshot $image is not in the repository"
    done
    grep -q '<image>' "$linux/$id.metainfo.xml" || fail "no screenshot"
    ;;
  mime-types)
    need update-mime-database shared-mime-info
    mkdir -p "$tmp/mime/packages"
    cp "$linux/korvane-mime.xml" "$tmp/mime/packages/korvane.xml"
    # Warnings of the compiler (unknown elements, bad globs) are errors here.
    out=$(XDG_DATA_HOME=$tmp XDG_DATA_DIRS=$tmp update-mime-database "$tmp/mime" 2>&1) || fail "update-mime-database: $out"
    [ -z "$out" ] || fail "update-mime-database: $out"
    for pair in application/x-korvane-zel:zel application/x-tps-landmarks:tps application/x-korvane-qmt:qmt; do
      grep -qx "${pair%%:*}:\*\.${pair##*:}" "$tmp/mime/globs" || fail "*.${pair##*:} is not ${pair%%:*}"
    done
    grep -q csv "$tmp/mime/globs" && fail "*.csv must stay text/csv"
    echo "the three file types compile and claim *.zel, *.tps, *.qmt"
    ;;
  release-notes)
    version=$3
    head -1 "$linux/changelog" | grep -q "^korvane ($version) " ||
      fail "packaging/linux/changelog does not begin with an entry for $version: $(head -1 "$linux/changelog")"
    if command -v dpkg-parsechangelog >/dev/null; then
      [ "$(dpkg-parsechangelog -l "$linux/changelog" -S Version)" = "$version" ] || fail "changelog does not parse"
    fi
    first=$(grep -o '<release version="[^"]*"' "$linux/$id.metainfo.xml" | head -1)
    [ "$first" = "<release version=\"$version\"" ] || fail "the metainfo's first release is not $version: $first"
    echo "changelog and metainfo begin with $version"
    ;;
  completion)
    program=$3
    # shellcheck disable=SC1091
    source "$linux/korvane-cli.bash-completion"
    complete_words() {
      COMP_WORDS=("$program" "$@")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      COMPREPLY=()
      _korvane_cli
      echo "${COMPREPLY[*]}"
    }
    # File names from a folder of its own.
    cd "$tmp"
    mkdir -p examples figures-old
    touch examples/papionin.zel examples/papionin_links.qmt
    check() { # expected, words...
      local expected=$1 got
      shift
      got=$(complete_words "$@")
      [ "$got" = "$expected" ] || fail "'korvane-cli $*<TAB>' gives '$got', not '$expected'"
    }
    check "--mode" --mo
    check "--save-scores1 --save-scores2" --save-sc
    check "var-shape shape-shape within" --mode ""
    check "yes no" --refit ""
    check "bookstein96 affine complement regression" --uniform-method ""
    check "pdf png" --figure-format p
    check ". ," --decimal-char ""
    check "yes no" --standardize-warps ""
    check "" --perms ""
    check "examples/papionin.zel" --data examples/papionin.z
    check "examples/papionin_links.qmt" --data examples/papionin.zel --links examples/papionin_l
    check "examples" --figures exampl
    check "figures-old" --figures f
    # Every option of the help text is offered.
    all=$(complete_words --)
    for option in $("$program" --help | grep -oE '^  --[a-z0-9-]+'); do
      [[ " $all " == *" $option "* ]] || fail "$option is not offered"
    done
    echo "completion offers the options, their choices and file names"
    ;;
  install)
    build=$2
    cmake --install "$build" --prefix "$tmp/usr" >/dev/null
    cd "$tmp/usr"
    expected=(
      bin/korvane-cli
      share/korvane/examples/papionin.zel
      share/man/man1/korvane-cli.1.gz
      share/bash-completion/completions/korvane-cli
      share/doc/korvane/README.md share/doc/korvane/copyright share/doc/korvane/changelog.gz
    )
    if [ -e bin/korvane ]; then
      expected+=(
        share/man/man1/korvane.1.gz
        share/applications/$id.desktop share/metainfo/$id.metainfo.xml share/mime/packages/korvane.xml
        share/icons/hicolor/scalable/apps/korvane.svg
      )
      for size in 16 22 24 32 48 64 128 256 512; do
        png=share/icons/hicolor/${size}x$size/apps/korvane.png
        expected+=("$png")
        [ -e "$png" ] || continue
        # The picture's own size is the one its folder names.
        dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
        [ "$dims" = "${size}x$size" ] || fail "$png is $dims"
      done
    fi
    for f in "${expected[@]}"; do
      [ -f "$f" ] || fail "$f is not installed"
    done
    for program in bin/*; do
      if readelf -d "$program" | grep -qE 'RPATH|RUNPATH'; then fail "$program carries a library search path"; fi
    done
    # The manual pages are well-formed and the generated one lists the options.
    if command -v man >/dev/null; then
      for page in share/man/man1/*.1.gz; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$page: $warnings"
      done
    fi
    zcat share/man/man1/korvane-cli.1.gz | grep -q 'save\\-predicted1' || fail "korvane-cli(1) lacks --save-predicted1"
    zcat share/doc/korvane/changelog.gz | head -1 | grep -q '^korvane (' || fail "changelog.gz"
    # The installed program runs the installed example.
    bin/korvane-cli --quiet --variables share/korvane/examples/papionin_vars.qmt \
      --data share/korvane/examples/papionin.zel --perms 0 --report "$tmp/report.txt"
    grep -q 'Data file' "$tmp/report.txt" || fail "no report"
    echo "installed ${#expected[@]} expected files, no library search path"
    ;;
  *)
    echo "unknown check $what" >&2
    exit 2
    ;;
esac
