#!/usr/bin/env bash
# Installs, builds and runs every test: a debug build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then under ThreadSanitizer, then the fuzz targets
# of the state readers for a bounded time each (clang, libFuzzer, AddressSanitizer).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# A comma-decimal locale, so the tests can show that number texts do not follow the host's locale.
# The test that needs it fails (rather than skips) when it is missing, so this must succeed. Making
# it needs root, and only while it is missing.
if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
    if [ "$(id -u)" -eq 0 ]; then
        localedef -i de_DE -f UTF-8 de_DE.UTF-8
    elif command -v sudo > /dev/null; then
        echo "Making the locale de_DE.UTF-8 needs root: asking sudo." >&2
        sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
    else
        echo "Making the locale de_DE.UTF-8 needs root: run 'localedef -i de_DE -f UTF-8 de_DE.UTF-8' as root, then this again." >&2
        exit 1
    fi
fi

jobs=$(nproc)

run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" --parallel "$jobs"
    xvfb-run -a -s "-screen 0 1280x1024x24" scripts/on-test-display.sh \
        ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 600
}

run_suite build/debug -DCMAKE_BUILD_TYPE=Debug

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DALX_SANITIZE=ON -DALX_BUILD_BENCH=OFF

# ThreadSanitizer: every test again (the end-to-end tests, the stress test of the processor's
# threads for a longer time, the unit tests). A report fails the test that made it (exit code 66).
# tests/tsan.supp holds the races inside JUCE and the system libraries that are not ours, if any.
(
    unset ASAN_OPTIONS UBSAN_OPTIONS
    export TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:history_size=4:suppressions=$PWD/tests/tsan.supp"
    export ALX_STRESS_SECONDS=10
    run_suite build/tsan -DCMAKE_BUILD_TYPE=Debug -DALX_SANITIZE_THREAD=ON -DALX_BUILD_BENCH=OFF
)

# Only the fuzz targets are built here (the plug-in binaries were linked three times already).
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DALX_SANITIZE=ON \
    -DALX_BUILD_FUZZ=ON -DALX_BUILD_TESTS=OFF -DALX_BUILD_BENCH=OFF -DALX_FUZZ_SECONDS=30
cmake --build build/fuzz --parallel "$jobs" --target alx_fuzz_state_chunk alx_fuzz_preset_file alx_fuzz_legacy_state
ctest --test-dir build/fuzz --output-on-failure --parallel "$jobs" --timeout 600 -L fuzz
