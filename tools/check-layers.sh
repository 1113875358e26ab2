#!/usr/bin/env bash
# The source layers depend one way: core <- modules <- plugin, with ui on top. The processor
# (plugin/AlxFilter.cpp) may see the ui only to create the editor.
set -euo pipefail
cd "$(dirname "$0")/../source"

status=0
check() {
    local layer=$1 forbidden=$2
    local hits
    hits=$(grep -rnE "#include \"($forbidden)/" "$layer" || true)
    if [ -n "$hits" ]; then
        echo "source/$layer must not include $forbidden:"
        echo "$hits"
        status=1
    fi
}

check core 'modules|plugin|ui'
check modules 'plugin|ui'

hits=$(grep -rnE '#include "ui/' plugin | grep -v '^plugin/AlxFilter.cpp:' || true)
if [ -n "$hits" ]; then
    echo "source/plugin must not include ui (except the processor creating the editor):"
    echo "$hits"
    status=1
fi

exit $status
