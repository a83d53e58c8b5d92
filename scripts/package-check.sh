#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it into a fresh Debian 12 root made
# here with debootstrap, starts both programs there on a virtual display (with --version, then
# from their menu entries' command to their first window, taking a screenshot of each), and
# removes the package again, checking that the teacher's data stays.
#
# Needs root (debootstrap, chroot, mounts). Everything lands in /var/tmp/lumora-package-check (or
# LUMORA_PACKAGE_DIR): the package, report/ with its file list, lintian's output and the
# screenshots, and caches of the downloaded Debian packages. The place is fixed, not the
# checkout's: the compiler's cache then serves the package build of any checkout. The Debian mirror
# is the one apt is configured with on this machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${LUMORA_PACKAGE_DIR:-/var/tmp/lumora-package-check}
report=$work/report
fresh=$work/debian-root
display=:${LUMORA_CHECK_DISPLAY:-93}
started=$SECONDS

step() { echo "== $* ($((SECONDS - started)) s)"; }
fail() {
    echo "package check failed: $*" >&2
    exit 1
}

if [[ $(id -u) -ne 0 ]]; then
    fail "run as root: debootstrap and chroot need it"
fi
"$root/scripts/install-deps.sh"

xvfb_pid=
cleanup() {
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    for mount in "$fresh/tmp/.X11-unix" "$fresh/var/cache/apt/archives" "$fresh/proc"; do
        mountpoint -q "$mount" 2>/dev/null && umount "$mount"
    done
    return 0
}
trap cleanup EXIT

# The fresh root is made anew each time; a root left by an interrupted run goes first, without
# following any mount still in it.
cleanup
rm -rf --one-file-system "$fresh" "$work/source" "$report"
mkdir -p "$work/source" "$report" "$work/debootstrap-cache" "$work/apt-cache/partial"

step "build the package"
# The checkout's files as they are (committed or not), without build trees.
git -C "$root" ls-files --cached --others --exclude-standard -z |
    tar -C "$root" --null --ignore-failed-read -T - -cf - | tar -C "$work/source" -xf -
rm -f "$work"/lumora_* "$work"/lumora-dbgsym_*
# debhelper gives the build a HOME of its own: the compiler's cache is named, or every build
# would start an empty one there.
ccache_dir=$(ccache --get-config cache_dir)
(cd "$work/source" && CCACHE_DIR="$ccache_dir" CCACHE_BASEDIR="$work/source" CCACHE_NOHASHDIR=1 \
    DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc -b >"$report/build.log" 2>&1) || {
    tail -n 40 "$report/build.log"
    fail "dpkg-buildpackage"
}
deb=$(ls "$work"/lumora_*_*.deb)
dpkg-deb --contents "$deb" >"$report/files.txt"
dpkg-deb --field "$deb" Package Version Installed-Size Depends >"$report/control.txt"
ls -l "$deb" | awk '{print $5 " bytes: " $9}' >"$report/size.txt"
cat "$report/control.txt" "$report/size.txt"

step "lintian"
# Errors fail the check; warnings and notes are in the report.
if ! lintian --info --display-level '>=info' --fail-on error "$work"/lumora_*.changes >"$report/lintian.txt" 2>&1; then
    cat "$report/lintian.txt"
    fail "lintian found errors"
fi
cat "$report/lintian.txt"

step "a fresh Debian 12 root"
# apt's own sources on this machine: the mirror, and the updates and security suites beside it.
mapfile -t sources < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
    awk '$2 ~ /^bookworm/ && $3 == "main"' | sort -u)
((${#sources[@]} > 0)) || fail "apt is configured with no Debian 12 source"
mirror=$(printf '%s\n' "${sources[@]}" | awk '$2 == "bookworm" {print $1; exit}')
[[ -n "$mirror" ]] || fail "apt is configured with no bookworm suite"
debootstrap --variant=minbase --cache-dir="$work/debootstrap-cache" bookworm "$fresh" "$mirror" \
    >"$report/debootstrap.log" 2>&1 || {
    tail -n 20 "$report/debootstrap.log"
    fail "debootstrap"
}
printf 'deb %s\n' "${sources[@]}" >"$fresh/etc/apt/sources.list"
# A mirror frozen in time carries Release files past their validity; apt here is told so.
if [[ $(apt-config dump Acquire::Check-Valid-Until) == *'"false"'* ]]; then
    echo 'Acquire::Check-Valid-Until "false";' >"$fresh/etc/apt/apt.conf.d/50check-valid-until"
fi
mount -t proc proc "$fresh/proc"
# The packages apt downloads are kept for the next run; the root itself is new every time.
mount --bind "$work/apt-cache" "$fresh/var/cache/apt/archives"
in_root() { chroot "$fresh" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
# A teacher's account: the programs run as a person does, not as root.
in_root useradd --create-home --shell /bin/bash teacher
# exec: the process started in the background is the program itself, so that it can be stopped.
as_teacher() {
    exec chroot --userspec=teacher:teacher "$fresh" env -i HOME=/home/teacher PATH=/usr/bin:/bin LANG=C.UTF-8 \
        DISPLAY="$display" "$@"
}

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$fresh/tmp/"
in_root apt-get update >"$report/apt.log" 2>&1 || {
    tail -n 20 "$report/apt.log"
    fail "apt-get update in the fresh root"
}
# Without recommends: what the package names must be enough.
in_root apt-get install -y --no-install-recommends "/tmp/$(basename "$deb")" >>"$report/apt.log" 2>&1 || {
    tail -n 30 "$report/apt.log"
    fail "apt-get install"
}

step "--version and --help, without a display"
for program in lumora tavlo; do
    version=$(chroot --userspec=teacher:teacher "$fresh" env -i HOME=/home/teacher PATH=/usr/bin:/bin "$program" --version)
    echo "$version"
    [[ "$version" == "$program $(dpkg-deb --field "$deb" Version)" ]] || fail "$program --version said: $version"
    chroot --userspec=teacher:teacher "$fresh" env -i HOME=/home/teacher PATH=/usr/bin:/bin "$program" --help \
        >"$report/$program-help.txt"
    grep -q -- '--data-dir' "$report/$program-help.txt" || fail "$program --help names no --data-dir"
done

step "both programs on a virtual display"
frames=$work/frames
rm -rf "$frames" && mkdir -p "$frames"
Xvfb "$display" -screen 0 1280x800x24 -fbdir "$frames" -nolisten tcp -ac >"$report/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -S /tmp/.X11-unix/X${display#:} ]] && break
    sleep 0.1
done
[[ -S /tmp/.X11-unix/X${display#:} ]] || fail "the virtual display did not start"
mkdir -p "$fresh/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$fresh/tmp/.X11-unix"
export DISPLAY=$display

shoot() { xwdtopnm "$frames/Xvfb_screen0" 2>/dev/null | pnmtopng >"$report/$1.png"; }
# Only the window, as the AppStream metadata shows it.
shoot_window() {
    local geometry
    geometry=$(xwininfo -id "$2" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print "-left", x, "-top", y, "-width", w, "-height", h}')
    # shellcheck disable=SC2086 # the geometry is four options
    xwdtopnm "$frames/Xvfb_screen0" 2>/dev/null | pamcut $geometry | pnmtopng >"$report/$1.png"
}
# The window of that title, once it is on the screen; fails after two minutes.
wait_for_window() {
    local window
    window=$(timeout 120 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1) || fail "no window \"$1\""
    sleep 1 # painted
    echo "$window"
}
# The window's class is what the menu entry's StartupWMClass names, and it carries the icon.
check_window() {
    local window=$1 desktop=$2 class icon
    class=$(xprop -id "$window" WM_CLASS | sed 's/.*= //')
    icon=$(xprop -id "$window" -len 8 _NET_WM_ICON)
    echo "window $window: WM_CLASS $class"
    [[ "$class" == *"\"$(sed -n 's/^StartupWMClass=//p' "$desktop")\""* ]] || fail "WM_CLASS $class"
    [[ "$icon" == *"_NET_WM_ICON(CARDINAL)"* ]] || fail "the window carries no icon"
}

start_from_menu() {
    local desktop=$fresh/usr/share/applications/$1.desktop command
    command=$(sed -n 's/^Exec=//p' "$desktop")
    echo "the menu's command: $command"
    (as_teacher $command >"$report/$2.log" 2>&1) &
    echo $! >"$work/$2.pid"
}
stop_program() {
    local pid
    pid=$(cat "$work/$1.pid")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

for program in lumora tavlo; do
    case $program in
    lumora) id=org.lumora.Lumora first=登录系统 ;;
    tavlo) id=org.lumora.Tavlo first='Tavlo V1.6' ;;
    esac
    start_from_menu "$id" "$program"
    # The first start asks whether an earlier version's program directory is the data folder.
    question=$(wait_for_window 系统提示)
    check_window "$question" "$fresh/usr/share/applications/$id.desktop"
    shoot "$program-first-start"
    # 取消: a new data folder in the teacher's data directory.
    xdotool windowfocus "$question"
    sleep 0.5
    xdotool key Escape
    window=$(wait_for_window "$first")
    check_window "$window" "$fresh/usr/share/applications/$id.desktop"
    shoot "$program-first-window"
    shoot_window "$program-window" "$window"
    stop_program "$program"
    # Gone from the screen before the next program's screenshots.
    timeout 30 bash -c "while xwininfo -id $window >/dev/null 2>&1; do sleep 0.2; done" || fail "$program did not stop"
done

step "the teacher's data stays through apt-get remove"
data=$fresh/home/teacher/.local/share
[[ -f "$data/Lumora/customer/user.mdb" && -f "$data/Lumora/database/term.mdb" ]] || fail "no Lumora data in $data"
[[ -f "$data/Tavlo/timetable/tavlo.mdb" ]] || fail "no Tavlo data in $data"
[[ ! -e "$fresh/usr/bin/set.ini" && ! -e "$fresh/usr/bin/timetable" ]] || fail "data written beside the programs"
digest() { (cd "$fresh/home/teacher" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
before=$(digest)
in_root apt-get remove -y lumora >>"$report/apt.log" 2>&1 || fail "apt-get remove"
for file in usr/bin/lumora usr/bin/tavlo usr/share/applications/org.lumora.Lumora.desktop; do
    [[ ! -e "$fresh/$file" ]] || fail "/$file stays after apt-get remove"
done
[[ "$(digest)" == "$before" ]] || fail "apt-get remove changed the teacher's files"
echo "$before" | sed 's/^[0-9a-f]* *//' >"$report/teacher-files.txt"
echo "the teacher's $(wc -l <"$report/teacher-files.txt") files are unchanged"

cleanup
xvfb_pid=
# The package, the report and the download caches stay; the build tree is in the compiler's cache.
rm -rf --one-file-system "$fresh" "$frames" "$work/source" "$work"/*.pid
step "package check passed; report in $report"
