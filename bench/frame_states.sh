#!/bin/sh
# Runs bench/frame_states.cpp in every state RUNS times under Xvfb (1280 x 720, Mesa's software
# rasteriser) and prints each run's JSON line, then the median of every figure per state.
#   bench/frame_states.sh [BUILD_DIR] [RUNS] [FRAMES] [STATES...]
set -eu
build=${1:-build}
runs=${2:-5}
frames=${3:-600}
shift 3 2>/dev/null || shift $#
states=${*:-"idle break pause result showcase menu"}
program="$build/bench/frame_states"
[ -x "$program" ] || { echo "frame_states.sh: build $program first" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for i in $(seq "$runs"); do
    for state in $states; do
        LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe SDL_AUDIODRIVER=dummy \
            xvfb-run -a -s "-screen 0 1280x720x24" "$program" "$state" "$frames" | tee -a "$out"
    done
done
python3 - "$out" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
order = []
for r in rows:
    if r["state"] not in order: order.append(r["state"])
keys = [k for k in rows[0] if k != "state"]
print("\nmedians of %d run(s) per state" % (len(rows) // max(1, len(order))))
print("%-24s" % "" + "".join("%10s" % s for s in order))
for k in keys:
    line = "%-24s" % k
    for s in order:
        line += "%10g" % round(statistics.median(r[k] for r in rows if r["state"] == s), 2)
    print(line)
PY
