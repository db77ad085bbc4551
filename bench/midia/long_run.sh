#!/usr/bin/env bash
# Pieces fetched and bytes held while the on-demand player plays a two-hour medium of the demo straight
# through (real time: give SECONDS=7200 for the whole), with the default budget and with a small one
# that the run outgrows. Prints the report lines that matter and checks that the bytes held stayed
# within the budget.
#   bench/midia/long_run.sh [SECONDS] [CODE]     (default 300 s of medium 205; 204 is the MP4 one)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${MRV_BIN_DIR:-$root/build/bin}
seconds=${1:-300}
code=${2:-205}
data=$(mktemp -d)
log=$(mktemp)
trap 'kill "$demo" 2>/dev/null || true; rm -rf "$data" "$log"' EXIT
"$bin/merovantv-demo" --port 0 --data "$data" >"$log" 2>&1 &
demo=$!
for _ in $(seq 100); do
    grep -q '^listening on' "$log" && break
    sleep 0.1
done
url=$(sed -n 's/^listening on \(http[^ ]*\).*/\1/p' "$log" | head -1)
[ -n "$url" ] || { echo "merovantv-demo did not start" >&2; exit 1; }
status=0
for budget in 128 8; do
    echo "== medium $code, $seconds s straight through, budget $budget MB"
    report=$("$bin/merovantv-tool" watch midia "$code" --backend "$url/sistema/backend" --seconds "$seconds" \
        --budget "$budget" --report)
    echo "$report" | grep -E '^(join_ms|frames|stalls|pieces_fetched|bytes_held_max|budget_bytes|peak_rss_kb|status):'
    held=$(echo "$report" | sed -n 's/^bytes_held_max: //p')
    limit=$(echo "$report" | sed -n 's/^budget_bytes: //p')
    if [ "$held" -gt "$limit" ]; then
        echo "bytes held $held above the budget $limit" >&2
        status=1
    fi
done
exit $status
