#!/usr/bin/env bash
# What the plug-in costs inside a real host: Ardour 7 (its Lua interpreter ardour7-lua, headless,
# Dummy backend, 48 kHz, 1024-sample cycles) plays a session with one MIDI track: a Lua processor
# that holds the chord 60 61 62 63 from the first cycle, the plug-in, and a Lua processor that
# counts the note-ons leaving it (tools/ardour/). Prints Ardour's own statistics of the plug-in's
# insert (per cycle, in microseconds, over the whole play) and the note-ons counted.
#
#     tools/ardour-insert-cost.sh CONFIGURATION [PLUGIN.so] [SECONDS]
#
# CONFIGURATION:
#   hostRouted      the state that bench/alx_block_path_trace plays as hostRouted (held keys from
#                   the host, notes to the host, the busy "1/64" pattern with LFO partners)
#   factoryDefault  the factory bank's first program (the demonstration track into the synthesiser)
#   stopped         the same, the transport not rolling
#   emptyPlugin     the empty yardstick plug-in (bench/yardstick) in the plug-in's place
#   patternFloor    the pattern floor (bench/yardstick: the least a JUCE plug-in does to send the
#                   "1/64" pattern's notes) in the plug-in's place
# PLUGIN.so: the build to measure (default: the release tree's); SECONDS: 13 by default.
#
# Needs the release tree (cmake -B build/release -DCMAKE_BUILD_TYPE=Release, built) and Ardour
# (package ardour). Ardour's settings and plug-in cache go to a temporary directory: the user's own
# are not touched. Alternate the builds to compare and repeat: Ardour's figures move between runs.
set -euo pipefail
cd "$(dirname "$0")/.."

configuration=${1:-}
plugin=${2:-build/release/quorvantine_artefacts/Release/VST/quorvantine.so}
seconds=${3:-13}
trace=build/release/bench/alx_block_path_trace
yardstick=build/release/bench/yardstick/alx_empty_yardstick_artefacts/Release/VST/alx_empty_yardstick.so
floor=build/release/bench/yardstick/alx_pattern_floor_artefacts/Release/VST/alx_pattern_floor.so

case "$configuration" in
    hostRouted|factoryDefault|stopped|emptyPlugin|patternFloor) ;;
    *) echo "usage: $0 hostRouted|factoryDefault|stopped|emptyPlugin|patternFloor [PLUGIN.so] [SECONDS]" >&2; exit 2 ;;
esac

for needed in ardour7-lua /usr/lib/ardour7/ardour-vst-scanner; do
    command -v "$needed" > /dev/null || { echo "$needed is missing: install the package ardour" >&2; exit 1; }
done

[ "$configuration" = emptyPlugin ] && plugin=$yardstick
[ "$configuration" = patternFloor ] && plugin=$floor
[ -f "$plugin" ] || { echo "no plug-in at $plugin: build the release tree first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" LXVST_PATH="$work/lxvst"
export ALX_SESSION_DIR="$work/session" ALX_SECONDS="$seconds" ALX_ARDOUR_SCRIPTS="$PWD/tools/ardour"
mkdir -p "$LXVST_PATH" "$XDG_CONFIG_HOME/ardour7/scripts"
cp tools/ardour/alx_held_chord.lua tools/ardour/alx_note_counter.lua "$XDG_CONFIG_HOME/ardour7/scripts/"

# Ardour lists a plug-in only when its cache entry is newer than the file, to the second.
installed="$LXVST_PATH/$(basename "$plugin")"
cp "$plugin" "$installed"
touch -d "@$(( $(date +%s) - 60 ))" "$installed"
name=$(LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -f "$installed" 2>&1 |
       sed -n "s/.*Found Plugin: '[^']*' //p" | head -n 1)
[ -n "$name" ] || { echo "Ardour's scanner found no plug-in in $plugin" >&2; exit 1; }
export ALX_PLUGIN_NAME="$name"

ardour7-lua tools/ardour/make-session.lua > "$work/make.log" 2>&1 || { cat "$work/make.log" >&2; exit 1; }

if [ "$configuration" = hostRouted ]; then
    # The session stores the plug-in's state as base64 in its one chunk element: put the
    # configuration's state there.
    ALX_BENCH_PLUGIN="$plugin" "$trace" hostRouted --write-chunk "$work/state"
    base64 -w 0 "$work/state" > "$work/state.base64"
    ALX_STATE_FILE="$work/state.base64" perl -0pi -e '
        BEGIN { open my $f, "<", $ENV{ALX_STATE_FILE} or die; local $/; $state = <$f>; }
        s{(<chunk program="0">)[^<]*(</chunk>)}{$1$state$2} == 1 or die "no chunk to replace\n";' \
        "$ALX_SESSION_DIR/cost.ardour"
fi

[ "$configuration" = stopped ] && export ALX_ROLL=0 || export ALX_ROLL=1
ardour7-lua tools/ardour/play-session.lua > "$work/play.log" 2>&1 || { cat "$work/play.log" >&2; exit 1; }
grep "^insert:" "$work/play.log" || { cat "$work/play.log" >&2; exit 1; }
