#!/usr/bin/env bash
# Runs a command on the X display that xvfb-run made for it, with an XSETTINGS manager serving a
# theme name and a window scale on that display for as long as the command runs.
#
#     xvfb-run -a scripts/on-test-display.sh ctest ...
#
# Why: the framework's desktop reads both from the display's XSETTINGS manager; a bare X server has
# none, and then it asks /usr/bin/gsettings (when installed) for each, forking every test process
# that shows a window. Under the sanitizers a child forked from a process with many threads can
# hang in the sanitizer's allocator before it executes gsettings; the test goes on and passes, and
# the child keeps spinning on a processor after the whole run has ended. The values served are
# those a bare display gives the framework anyway (no dark theme, a scale of 1), so no picture
# changes. Without xsettingsd (package xsettingsd) the command runs as before.
set -uo pipefail

if ! command -v xsettingsd > /dev/null; then
    exec "$@"
fi

settings=$(mktemp -d)
printf 'Net/ThemeName "Adwaita"\nGdk/WindowScalingFactor 1\n' > "$settings/xsettingsd.conf"
xsettingsd -c "$settings/xsettingsd.conf" 2> "$settings/log" &
manager=$!

# Wait until the manager owns the display's settings (it says so), at most about five seconds;
# a test started before that only forks as it would without the manager.
for _ in $(seq 100); do
    grep -q "Took ownership" "$settings/log" 2> /dev/null && break
    kill -0 "$manager" 2> /dev/null || break
    sleep 0.05
done

"$@"
status=$?

kill "$manager" 2> /dev/null
wait "$manager" 2> /dev/null
rm -rf "$settings"
exit "$status"
