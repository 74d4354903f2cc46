#!/bin/sh
# Runs bench/front_door.cpp RUNS times under Xvfb (1280 x 720, Mesa's software rasteriser) and
# prints each run's JSON line, then the median of every figure.
#   bench/front_door.sh [BUILD_DIR] [RUNS] [IDLE_FRAMES]
set -eu
build=${1:-build}
runs=${2:-5}
frames=${3:-600}
program="$build/bench/front_door"
[ -x "$program" ] || { echo "front_door.sh: build $program first" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for i in $(seq "$runs"); do
    LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe SDL_AUDIODRIVER=dummy \
        xvfb-run -a -s "-screen 0 1280x720x24" "$program" "$frames" | tee -a "$out"
done
python3 - "$out" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
print("\nmedians of %d run(s)" % len(rows))
for k in rows[0]:
    print("%-28s%10g" % (k, round(statistics.median(r[k] for r in rows), 2)))
PY
