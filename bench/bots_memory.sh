#!/usr/bin/env bash
# Resident memory of a long headless bots run: samples VmRSS once a second and prints the figure
# a few seconds in (start-up done, the first games played) and the last one before the run ends.
# Run by hand, never from the test suite:
#   bench/bots_memory.sh [GAMES=10000] [SEED=1] [BINARY=build-ci/rackmoor]
set -euo pipefail
games=${1:-10000}
seed=${2:-1}
binary=${3:-build-ci/rackmoor}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$binary" --headless --rule 1 --bots 0,0 --games "$games" --seed "$seed" --data-dir "$scratch/data" \
    >"$scratch/summary.json" &
pid=$!
start="" last="" seconds=0
while kill -0 "$pid" 2>/dev/null; do
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    if [ -n "$rss" ]; then
        last=$rss
        if [ "$seconds" -eq 5 ]; then start=$rss; fi
    fi
    sleep 1
    seconds=$((seconds + 1))
done
wait "$pid"
start=${start:-$last}
echo "games=$games seed=$seed seconds=$seconds start_kb=$start end_kb=$last growth=$(awk -v a="$start" -v b="$last" 'BEGIN {printf "%.1f%%", (b - a) * 100 / a}')"
