#!/bin/bash
# Start-up side by side: the program from its launch to its main window
# shown (startup_window, with the built plug-ins and a data file of 1,000
# registered items in its program folder, as a user's start finds them)
# against a bare Qt main window (startup_minimal), both offscreen. The two
# start in turns, in a new order every round, ROUNDS times (default 30);
# the median of the per-round ratios counts, with its spread (the quartiles).
#
# usage: bench/startup/compare_startup.sh [BUILD_DIR]   (environment: ROUNDS)
set -euo pipefail

build=$(realpath "${1:-build}")
rounds=${ROUNDS:-30}
program=$build/bench/startup_window
minimal=$build/bench/startup_minimal
for exe in "$program" "$minimal"; do
    [[ -x $exe ]] || { echo "build the targets startup_window and startup_minimal first ($exe)" >&2; exit 1; }
done

folder=$(mktemp -d)
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$folder" "$runtime"' EXIT
for plugin in "$build"/bin/*_*.so; do
    ln -s "$plugin" "$folder/"
done
# The data file the startup benchmark reads: registered items of four kinds.
python3 - "$folder/KALDRO.dat" <<'PY'
import sys
lines = ["[Version]", "No=52"]
per_kind = 250
for section, keys in (("MacroR", ("C", "F", "E")), ("ReplaceR", ("C", "B", "A", "O")),
                      ("FilterR", ("C", "F", "P")), ("RegularR", ("C", "P", "O"))):
    lines.append("[%s]" % section)
    for i in range(1, per_kind + 1):
        for key in keys:
            lines.append("R%d%s=%s %d" % (i, key, section, i))
    lines.append("Count=%d" % per_kind)
open(sys.argv[1], "w", encoding="utf-8").write("\r\n".join(lines) + "\r\n")
PY

export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime KALDRO_STARTUP_FOLDER=$folder
# The milliseconds from launch to the window shown.
start_ms() { KALDRO_LAUNCH_NS=$(date +%s%N) "$1" 2>/dev/null; }
# One start of each first, so that both find their libraries in the cache.
start_ms "$program" >/dev/null
start_ms "$minimal" >/dev/null

samples_program=() samples_minimal=() ratios=()
for ((round = 0; round < rounds; ++round)); do
    if ((RANDOM % 2)); then
        ours=$(start_ms "$program")
        bare=$(start_ms "$minimal")
    else
        bare=$(start_ms "$minimal")
        ours=$(start_ms "$program")
    fi
    samples_program+=("$ours")
    samples_minimal+=("$bare")
    ratios+=("$(awk -v a="$ours" -v b="$bare" 'BEGIN { printf "%.3f", a / b }')")
done

# The median and the quartiles of the arguments.
quartiles() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
        function at(q) { i = 1 + q * (NR - 1); lo = int(i); return v[lo] + (i - lo) * (v[lo + 1] - v[lo]) }
        END { printf "%.3f (%.3f-%.3f)", at(0.5), at(0.25), at(0.75) }'
}
echo "start-up to the window shown, $rounds rounds, median (quartiles), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "program ms:        $(quartiles "${samples_program[@]}")"
echo "bare Qt window ms: $(quartiles "${samples_minimal[@]}")"
echo "ratio:             $(quartiles "${ratios[@]}")"
