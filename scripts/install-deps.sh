#!/usr/bin/env bash
# Installs every Debian package that Lumora and Tavlo need to build, run and test.
# This is the only place packages are named. It does nothing when all are present.
set -euo pipefail

packages=(
    # toolchain
    g++ cmake ninja-build pkg-config ccache clang libclang-rt-14-dev clang-format
    # libraries
    qt6-base-dev libqt6test6 libsqlcipher-dev libsodium-dev libicu-dev
    zlib1g-dev libxlsxwriter-dev libgsf-1-dev
    # orcus: the anchor the .xlsx reading benchmark measures against
    liborcus-dev libboost-dev
    # reading the Access files of the earlier Windows version (mdbtools: mdb-export for the tests)
    mdbtools-dev
    # tests and benchmarks (dbus-daemon: a private bus for the file-manager tests; tzdata: the
    # zones the date tests run under)
    libgtest-dev libbenchmark-dev dbus-daemon tzdata
    python3 python3-xlrd python3-xlwt python3-openpyxl mdbtools
    # Chinese text on screen; a virtual display for machines without one (xvfb-run)
    fonts-noto-cjk xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
        echo "Missing packages: ${missing[*]}. Run this script as root (sudo is not installed)." >&2
        exit 1
    fi
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
