#!/usr/bin/env bash
# Installs the Debian packages the build, tests and tools need, if missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libeigen3-dev
  libopenblas-dev libmumps-seq-dev libmetis-dev libscotch-dev libsuitesparse-dev
  zlib1g-dev
  # The Python module and its tests (for /usr/bin/python3).
  python3-dev python3-pybind11 pybind11-dev python3-numpy python3-scipy python3-pytest
  libmumps-dev libopenmpi-dev openmpi-bin   # the DORV_MPI build
)
if [ "${DORV_WITH_EXTRAS:-0}" = 1 ]; then
  # Fuzzing, coverage, the peer solvers (tools/peers) and plotting.
  packages+=(clang libclang-rt-14-dev gcovr python3-cvxopt coinor-libipopt-dev coinor-clp glpk-utils gnuplot-nox
             nodejs)
  # Debian's nodejs comes without npm; a nodejs that brings its own has one.
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ "${DORV_WITH_EXTRAS:-0}" = 1 ]; then
  # HiGHS as WebAssembly for peers.py lp, at the versions of its lock file.
  peers_node="$(cd "$(dirname "$0")/../peers/node" && pwd)"
  # Only the harness needs it (and installs it on first use too): a failure
  # here stops nothing.
  [ -d "$peers_node/node_modules/highs" ] || npm ci --no-audit --no-fund --prefix "$peers_node" ||
    echo "install-deps: npm ci in $peers_node failed; peers.py lp retries on first use" >&2
fi
