#!/bin/sh
# Side by side: a replace step and a regular-expression step over 100,000
# work entries against perl -pe applying the same substitution to the same
# 100,000 names in one process. Also runs every step benchmark in a process
# of its own, so that each peak memory figure is the benchmark's own.
#
# Usage: bench/converters/compare_perl.sh [BUILD_DIR]   (default: build)
set -eu

build=${1:-build}
bench="$build/bench/converters_bench"
[ -x "$bench" ] || { echo "build the target converters_bench first ($bench)" >&2; exit 1; }
command -v perl >/dev/null || { echo "perl is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-names "$work/names.txt"

# Best of seven wall-clock runs of a command, in milliseconds.
best_ms() {
    best=""
    for _ in 1 2 3 4 5 6 7; do
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        ms=$(( (end - start) / 1000 ))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    # microseconds -> milliseconds with three decimals
    printf '%d.%03d' $((best / 1000)) $((best % 1000))
}

# The mean time of one benchmark in milliseconds, and its peak memory.
bench_ms() {
    "$bench" --benchmark_filter="^$1\$" --benchmark_repetitions=1 --benchmark_min_time=1 \
        --benchmark_format=json 2>/dev/null >"$work/$1.json"
    python3 - "$work/$1.json" <<'PY'
import json, sys
run = json.load(open(sys.argv[1]))["benchmarks"][0]
if run.get("error_occurred"):
    print("skipped", run.get("error_message", ""))
else:
    print("%.3f %d %d" % (run["real_time"], run.get("list_MiB", 0), run.get("peak_MiB", 0)))
PY
}

compare() { # benchmark name, perl substitution
    set -- "$1" "$2" "$(bench_ms "$1")"
    ours=${3%% *}
    perl_bytes=$(best_ms perl -pe "$2" "$work/names.txt")
    perl_chars=$(best_ms perl -CSD -pe "$2" "$work/names.txt")
    printf '%-26s %10s ms   perl -pe %s: %s ms (bytes), %s ms (-CSD)   ratio perl/ours %s, %s\n' \
        "$1" "$ours" "'$2'" "$perl_bytes" "$perl_chars" \
        "$(python3 -c "print('%.2f' % ($perl_bytes / $ours))")" \
        "$(python3 -c "print('%.2f' % ($perl_chars / $ours))")"
}

echo "== side by side with perl (100,000 names; perl: best of 7 runs, whole process)"
compare BM_ReplaceStep 's/a/x/g'
compare BM_RegularStep 's/(\d+)/<$1>/g'

echo "== every step, one process each: time per step (ms), resident MiB with the list, peak MiB"
for name in BM_ReplaceStep BM_ReplaceStepWildcards BM_RegularStep BM_FilterStep BM_MacroStep \
    BM_ScriptStep BM_ScriptBatchStep BM_UndoRedoCycles; do
    printf '%-26s %s\n' "$name" "$(bench_ms "$name")"
done
