#!/usr/bin/env bash
# How many distinct 4 KB pages and 64-byte cache lines of code and of data one block touches when
# it meets cold caches, per configuration of bench/alx_host_cold_block_bench, next to the empty
# yardstick plug-in: the cost of a cold block that does not depend on the machine's load (a cold
# block pays for each page, its translation included, and for each line it fetches; fetching the
# code is the larger part, see cold:2 of that benchmark). Builds an optimised tree with debugging
# information (build/prof), then runs bench/alx_block_path_trace under callgrind twice, with a
# last-level cache of 4 KB lines standing for the pages and with one of 64-byte lines, each with
# first-level caches too small to keep anything between two fetches (counting only inside
# processReplacing), and prints per block: code, data read and data written, in pages and in lines.
# The host's own work during the block (recording the plug-in's MIDI output) counts too.
#
#     tools/block-path-pages.sh            the table
#     tools/block-path-pages.sh --order    also rewrites the function list of
#                                          cmake/AlxBlockPath.order from what the blocks run
#                                          (the stopped block's first, then what each other
#                                          configuration adds), then rebuilds and measures again
#
# Needs valgrind.
set -euo pipefail
cd "$(dirname "$0")/.."

tree=build/prof
blocks=10
configurations=(emptyPlugin patternFloor stopped hostRouted factoryDefault synthRouted)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build() {
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O3 -DNDEBUG -g" > /dev/null
    cmake --build "$tree" --target alx_block_path_trace > /dev/null
}

trace() { # configuration, output, callgrind options...
    local configuration=$1 output=$2; shift 2
    valgrind --tool=callgrind --callgrind-out-file="$output" --collect-atstart=no \
             --toggle-collect='*processReplacingCB*' "$@" \
             "$tree/bench/alx_block_path_trace" "$configuration" "$blocks" > /dev/null 2>&1
}

# Per block: the last-level misses of code, of data read and of data written (lines of that cache).
misses() {
    callgrind_annotate "$1" 2> /dev/null | grep 'PROGRAM TOTALS' | sed 's/([^)]*)//g; s/,//g' |
        awk -v n="$blocks" '{ printf "%8.1f %8.1f %8.1f", $7 / n, $8 / n, ($9 == "." ? 0 : $9) / n }'
}

measure() {
    for c in "${configurations[@]}"; do
        trace "$c" "$work/pages.$c" --cache-sim=yes --I1=1024,1,64 --D1=1024,1,64 --LL=1048576,16,4096 &
        trace "$c" "$work/lines.$c" --cache-sim=yes --I1=1024,1,64 --D1=1024,1,64 --LL=4194304,16,64 &
    done
    wait
    printf '%-16s %26s   %26s\n' '' 'pages' 'lines'
    printf '%-16s %8s %8s %8s   %8s %8s %8s\n' configuration code read written code read written
    for c in "${configurations[@]}"; do
        printf '%-16s %s   %s\n' "$c" "$(misses "$work/pages.$c")" "$(misses "$work/lines.$c")"
    done
}

order() {
    local functions="$work/functions"
    : > "$functions"
    for c in stopped hostRouted factoryDefault synthRouted; do
        trace "$c" "$work/functions.$c" --demangle=no
        callgrind_annotate --threshold=100 --auto=no "$work/functions.$c" | grep 'quorvantine.so\]' |
            sed "s/ \[.*//; s/.*://; s/'[0-9]*\$//" >> "$functions"
    done
    python3 - "$functions" cmake/AlxBlockPath.order <<'PY'
import sys
functions, path = sys.argv[1], sys.argv[2]
ordered, seen = [], set()
def add(name):
    if name not in seen:
        seen.add(name)
        ordered.append(name)
for line in open(functions):
    name = line.strip()
    if not name:
        continue
    add('.text.' + name)
    for a, b in (('C1E', 'C2E'), ('D1E', 'D2E'), ('C2E', 'C1E'), ('D2E', 'D1E')):
        if a in name:
            add('.text.' + name.replace(a, b, 1))
lines = open(path).read().split('\n')
header = [l for l in lines if l.startswith('#')]
old = [l.strip() for l in lines if l.strip() and not l.startswith('#')]
data = [l for l in old if not l.startswith('.text.')]
rest = [l for l in old if l.startswith('.text.') and l not in seen]
open(path, 'w').write('\n'.join(header + ordered + rest + data) + '\n')
PY
}

build

if [ "${1:-}" = "--order" ]; then
    order
    build
fi

measure
