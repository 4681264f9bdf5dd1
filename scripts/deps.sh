# Sourced by run.sh, test.sh and the benchmark scripts: installs the Debian
# packages the build needs, only those that are missing, so a second run does
# nothing.
korvane_packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  fonts-liberation2
  qt6-image-formats-plugins
  libgif-dev
  help2man
  desktop-file-utils appstream
  libopenblas-dev liblapacke-dev
)

# What the tests need besides: the window placement test runs on a virtual
# X display with a window manager that frames the windows.
korvane_test_packages=(xvfb openbox)

# What ./package.sh needs besides: CPack's DEB generator runs dpkg-shlibdeps
# (dpkg-dev) on the programs it finds with file; lintian checks the package.
korvane_package_tools=(dpkg-dev file lintian)

# Where the package manager's output goes: the build folder of run.sh.
korvane_install_log="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/install-packages.log"

# Installs the given packages that are not installed yet. It says in one line
# what it installs and where the log is; the package manager's own output is
# shown only when the installation fails.
korvane_install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Missing Debian packages: ${missing[*]} (run as root)" >&2; return 1; }
    sudo=sudo
  fi
  local log=$korvane_install_log
  mkdir -p "$(dirname "$log")"
  echo "Installing Debian packages: ${missing[*]} (log: $log)"
  if ! { $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
         $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
       } >"$log" 2>&1; then
    cat "$log" >&2
    echo "Installing the Debian packages failed (log: $log)" >&2
    return 1
  fi
}

# The build's packages and any extra ones.
korvane_install_deps() {
  korvane_install_packages "${korvane_packages[@]}" "$@"
}
