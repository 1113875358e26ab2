#!/usr/bin/env bash
# Installs the packages, builds a release, installs the VST 2 plug-in where Linux hosts look for
# it (~/.vst) and starts the standalone application.
#
# Run it as yourself or through sudo: either way the plug-in goes into your own ~/.vst and the
# application runs as you, never as root. Root is needed only while packages are missing
# (install-deps.sh asks sudo for them then). Without a display the plug-in is still built and
# installed; the application is not started.
set -euo pipefail
cd "$(dirname "$0")/.."

# Who the plug-in and the application are for: the user who called sudo, if sudo was used.
user=$(id -un)
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    user=$SUDO_USER
fi
home=$(getent passwd "$user" | cut -d: -f6)

# As that user (root only runs the package installation).
as_user() {
    if [ "$user" != "$(id -un)" ]; then
        sudo -u "$user" -H -- "$@"
    else
        "$@"
    fi
}

has_display=yes
no_display="No display (DISPLAY is not set): the plug-in is built and installed, but the standalone application cannot start here."
if [ -z "${DISPLAY:-}" ]; then
    has_display=no
    echo "$no_display"
fi

scripts/install-deps.sh

# The build belongs to whoever owns the checkout.
builder=()
if [ "$(stat -c %U .)" = "$user" ] && [ "$user" != "$(id -un)" ]; then
    builder=(sudo -u "$user" -H --)
fi

"${builder[@]}" cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DALX_BUILD_TESTS=OFF -DALX_BUILD_BENCH=OFF
"${builder[@]}" cmake --build build/release --parallel "$(nproc)"

artefacts=build/release/quorvantine_artefacts/Release
as_user mkdir -p "$home/.vst"
as_user cp "$artefacts/VST/quorvantine.so" "$home/.vst/"
echo "Installed $home/.vst/quorvantine.so"

if [ "$has_display" = no ]; then
    # Said once more: the build's output has pushed the first time far up.
    echo "$no_display"
    exit 0
fi

if [ "$user" != "$(id -un)" ]; then
    exec sudo -u "$user" -H -- env DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-$home/.Xauthority}" "$artefacts/Standalone/quorvantine"
fi

exec "$artefacts/Standalone/quorvantine"
