#!/usr/bin/env bash
# Installs what is missing, builds Tavlo and starts it. Its data lives in the checkout's
# "tavlo-data" folder unless --data-dir or TAVLO_HOME says otherwise.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build=${LUMORA_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tavlo

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "Tavlo is a desktop program and needs a graphical display; none was found." >&2
    echo "Run this command in a terminal of your desktop session, or on a virtual display:" >&2
    echo "    xvfb-run -s '-screen 0 1600x900x24' scripts/run-tavlo.sh" >&2
    exit 2
fi
export TAVLO_HOME=${TAVLO_HOME:-$root/tavlo-data}
exec "$build/app/tavlo/tavlo" "$@"
