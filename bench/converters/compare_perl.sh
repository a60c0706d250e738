#!/bin/bash
# Side by side: each kind of conversion step over 100,000 work entries,
# timed as the first step after the names were taken into a fresh list,
# against perl -pe making the same change to the same 100,000 names in one
# process (start-up included). The machine may be shared: the contenders
# run in turns, in a new order every round, ROUNDS times (default 5), and
# the medians count. Then every step benchmark runs once more in a process
# of its own, so that each peak memory figure is the benchmark's own.
#
# KALDRO_BASELINE=OTHER_BUILD_DIR times that build's steps too, in the same
# rounds, to set two versions side by side.
#
# Usage: bench/converters/compare_perl.sh [BUILD_DIR]   (default: build; environment: ROUNDS, KALDRO_BASELINE)
set -euo pipefail

build=${1:-build}
rounds=${ROUNDS:-5}
bench="$build/bench/converters_bench"
[[ -x $bench ]] || { echo "build the target converters_bench first ($bench)" >&2; exit 1; }
baseline=${KALDRO_BASELINE:+$KALDRO_BASELINE/bench/converters_bench}
[[ -z $baseline || -x $baseline ]] || { echo "no converters_bench in $KALDRO_BASELINE" >&2; exit 1; }
command -v perl >/dev/null || { echo "perl is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-names "$work/names.txt"

# The wall-clock milliseconds of one perl run over the names.
perl_ms() {
    local start end
    start=$(date +%s%N)
    perl "$@" "$work/names.txt" >/dev/null
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e6 }'
}

# One benchmark in a process of its own: "milliseconds list-MiB peak-MiB"
# (BENCH: another converters_bench).
bench_run() {
    "${BENCH:-$bench}" --benchmark_filter="^$1\$" --benchmark_repetitions=1 --benchmark_min_time="${2:-0.5}" \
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

# Each step and the perl program that makes the same change (-CSD where the
# change needs characters, not bytes).
names=(BM_ReplaceStep BM_ReplaceStepWildcards BM_RegularStep BM_FilterStep BM_MacroStep BM_ScriptStep
    BM_ScriptBatchStep)
declare -A perl_args=(
    [BM_ReplaceStep]="-pe|s/a/x/g"
    [BM_ReplaceStepWildcards]="-pe|s/^(.*)_(.)/\$2-\$1/"
    [BM_RegularStep]="-pe|s/(\\d+)/<\$1>/g"
    [BM_FilterStep]="-CSD|-pe|s/\\b(\\w)/\\u\$1/g; tr/\\x{FF01}-\\x{FF5E}/\\x{21}-\\x{7E}/"
    [BM_MacroStep]="-pe|\$_ = sprintf(\"%06d_%s\", \$., \$_)"
    [BM_ScriptStep]="-CSD|-pe|\$_ = uc; tr/ /_/"
    [BM_ScriptBatchStep]="-CSD|-pe|\$_ = uc; tr/ /_/"
)

declare -A samples
echo "== first step after a take against perl (100,000 names), load average $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 0; round < rounds; ++round)); do
    mapfile -t order < <(printf '%s\n' "${names[@]}" | shuf)
    for name in "${order[@]}"; do
        IFS='|' read -r -a args <<<"${perl_args[$name]}"
        if ((RANDOM % 2)); then
            ours=$(bench_run "$name")
            theirs=$(perl_ms "${args[@]}")
        else
            theirs=$(perl_ms "${args[@]}")
            ours=$(bench_run "$name")
        fi
        samples[$name.ours]+="${ours%% *} "
        samples[$name.perl]+="$theirs "
        if [[ -n $baseline ]]; then
            before=$(BENCH=$baseline bench_run "$name")
            samples[$name.baseline]+="${before%% *} "
        fi
    done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

median() { tr ' ' '\n' <<<"${samples[$1]}" | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a ~ /^[0-9.]+$/ && b > 0) printf "%.2f", a / b; else print "n/a" }'; }
printf '%-26s %10s %10s %8s %12s %8s   %s\n' "median of $rounds rounds" "ours ms" "perl ms" "ratio" "baseline ms" "ratio" "perl"
for name in "${names[@]}"; do
    ours=$(median "$name.ours")
    theirs=$(median "$name.perl")
    before=-
    [[ -n $baseline ]] && before=$(median "$name.baseline")
    printf '%-26s %10s %10s %8s %12s %8s   perl %s\n' "$name" "$ours" "$theirs" "$(ratio "$ours" "$theirs")" \
        "$before" "$(ratio "$before" "$theirs")" "${perl_args[$name]//|/ }"
done

echo "== every step, one process each: time per step (ms), resident MiB with the list, peak MiB"
for name in "${names[@]}" BM_UndoRedoCycles; do
    printf '%-26s %s\n' "$name" "$(bench_run "$name" 1)"
    [[ -z $baseline ]] || printf '%-26s %s\n' "  baseline" "$(BENCH=$baseline bench_run "$name" 1)"
done
