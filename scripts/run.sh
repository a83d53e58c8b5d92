#!/usr/bin/env bash
# Installs what is missing, builds Lumora and starts it. Its data lives in the checkout's
# "lumora-data" folder unless --data-dir or LUMORA_HOME says otherwise.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build=${LUMORA_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target lumora

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "Lumora is a desktop program and needs a graphical display; none was found." >&2
    echo "Run this command in a terminal of your desktop session, or on a virtual display:" >&2
    echo "    xvfb-run -s '-screen 0 1600x900x24' scripts/run.sh" >&2
    exit 2
fi
export LUMORA_HOME=${LUMORA_HOME:-$root/lumora-data}
exec "$build/app/lumora/lumora" "$@"
