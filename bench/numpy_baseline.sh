# Sourced by the benchmark scripts that compare with a numpy baseline: installs
# python3-numpy, libopenblas0-pthread and libbenchmark-dev when they are
# missing, builds the given targets in build-bench, and shows which BLAS the
# baseline's numpy loads. The baseline runs under Debian's python3 (which sees
# python3-numpy; PYTHON overrides it) with OPENBLAS_CORETYPE and
# OPENBLAS_L2_SIZE unset, as a user's numpy would.
#
#   source bench/numpy_baseline.sh
#   korvane_bench_build target...     sets root, build and python
#   korvane_bench_show_blas

korvane_bench_build() {
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  build="$root/build-bench"
  python=${PYTHON:-/usr/bin/python3}
  source "$root/scripts/deps.sh"
  korvane_install_deps python3-numpy libopenblas0-pthread libbenchmark-dev
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVANE_BENCH=ON -DKORVANE_TESTS=OFF \
    -DKORVANE_GUI=OFF >/dev/null
  local target
  for target in "$@"; do
    cmake --build "$build" -j2 --target "$target"
  done
}

# Runs the baseline's python as a user would run numpy.
korvane_bench_python() {
  env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$python" "$@"
}

korvane_bench_show_blas() {
  echo "BLAS loaded by the baseline's numpy:"
  korvane_bench_python -c '
import numpy.linalg
print("\n".join(sorted({l.split()[-1] for l in open("/proc/self/maps") if "blas" in l})))'
}
