#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12.
#
# Anyone may run it: it first looks for what is missing and does nothing more when every package is
# there. Only when something is missing does it need root: run as root it installs, run as another
# user it asks sudo to run it again as root (or says how to, without sudo).
# --no-install-recommends keeps third-party plug-in SDK headers off the machine: the build uses
# only its own VST 2 interface headers and refuses to configure if it sees any others.
set -euo pipefail

export DEBIAN_FRONTEND=noninteractive

packages=(
    build-essential cmake ninja-build ccache pkg-config zip
    juce-modules-source
    zlib1g-dev libpng-dev libjpeg-dev libkissfft-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xsettingsd locales
    clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo > /dev/null; then
        echo "Installing ${#missing[@]} missing packages needs root (${missing[*]}): asking sudo." >&2
        exec sudo -- "$0" "$@"
    fi

    echo "Installing ${#missing[@]} missing packages needs root (${missing[*]}): run 'scripts/install-deps.sh' as root, then this again." >&2
    exit 1
fi

# Another program may hold the package manager's locks (unattended upgrades run at boot on a fresh
# machine): wait for it, a bounded time, instead of failing at once.
lock_wait_seconds=300
lock_files=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

# The id of a process that holds one of the locks (from /proc/locks, by inode), or nothing.
lock_holder() {
    local inodes=() f
    for f in "${lock_files[@]}"; do
        [ -e "$f" ] && inodes+=("$(stat -c %i "$f")")
    done
    [ "${#inodes[@]}" -gt 0 ] || return 0
    awk -v inodes="${inodes[*]}" '
        BEGIN { n = split(inodes, list, " "); for (i = 1; i <= n; ++i) wanted[list[i]] = 1 }
        { i = ($2 == "->") ? 1 : 0; split($(6 + i), id, ":"); if (id[3] in wanted) { print $(5 + i); exit } }
    ' /proc/locks
}

holder=$(lock_holder)
if [ -n "$holder" ]; then
    echo "Another program (process $holder: $(ps -o comm= -p "$holder" 2> /dev/null || echo unknown)) is using the package manager: waiting up to $((lock_wait_seconds / 60)) minutes for it to finish." >&2
    waited=0
    while [ -n "$(lock_holder)" ] && [ "$waited" -lt "$lock_wait_seconds" ]; do
        sleep 2
        waited=$((waited + 2))
    done

    holder=$(lock_holder)
    if [ -n "$holder" ]; then
        echo "The package manager is still in use after $((lock_wait_seconds / 60)) minutes (process $holder): run this again when it has finished." >&2
        exit 1
    fi
fi

# The same bound for apt itself, should another program take the lock again in between.
apt_options=(-o "DPkg::Lock::Timeout=$lock_wait_seconds")
apt-get "${apt_options[@]}" update -qq
apt-get "${apt_options[@]}" install -y -qq --no-install-recommends "${missing[@]}"
