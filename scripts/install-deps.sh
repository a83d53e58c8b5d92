#!/usr/bin/env bash
# Installs every Debian package that Lumora and Tavlo need to build, run, test and package.
# This is the only place packages are named. It does nothing when all are present.
#   --runtime  prints, one a line, the packages the installed programs need that no shared
#              library names (debian/rules adds them to the package's dependencies)
set -euo pipefail

# What the programs need at run time beside their libraries: the Chinese font the windows use, and
# Qt's translations, so that its own dialogs speak Chinese.
runtime=(fonts-noto-cjk qt6-translations-l10n)

if [[ "${1:-}" == "--runtime" ]]; then
    printf '%s\n' "${runtime[@]}"
    exit 0
fi

packages=(
    "${runtime[@]}"
    # toolchain
    g++ cmake ninja-build pkg-config ccache clang libclang-rt-14-dev clang-format
    # libraries
    qt6-base-dev libqt6test6 libsqlcipher-dev libsodium-dev libicu-dev
    # the charts beside the statistics (Qt Charts' CMake files need the OpenGL ones, which its
    # package does not bring)
    qt6-charts-dev libqt6opengl6-dev
    zlib1g-dev libxlsxwriter-dev libgsf-1-dev
    # orcus: the anchor the .xlsx reading benchmark measures against
    liborcus-dev libboost-dev
    # backups of the data folder: .zip archives
    libarchive-dev
    # the school server: libpq for the program, PostgreSQL and openssl for scripts/school-server.sh
    libpq-dev postgresql openssl
    # reading the Access files of the earlier Windows version (mdbtools: mdb-export for the tests)
    mdbtools-dev
    # the icons, rendered from their SVG at build time
    librsvg2-bin
    # tests and benchmarks (dbus-daemon: a private bus for the file-manager tests; tzdata: the
    # zones the date tests run under; poppler-utils: the printed PDFs read back as text, fonts and
    # page images)
    libgtest-dev libbenchmark-dev dbus-daemon tzdata poppler-utils
    python3 python3-xlrd python3-xlwt python3-openpyxl mdbtools
    # a virtual display for machines without one (xvfb-run)
    xvfb xauth
    # the Debian package and its checks: the menu entries, the AppStream metadata, lintian, a fresh
    # Debian root to install it into, and a look at its windows (xprop, xdotool; netpbm turns the virtual
    # display's frame into a PNG)
    debhelper dpkg-dev fakeroot lintian desktop-file-utils appstream debootstrap x11-utils xdotool netpbm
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
