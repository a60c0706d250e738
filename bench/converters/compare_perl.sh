#!/bin/bash
# Side by side: each kind of conversion step over N work entries (100,000
# and 1,000,000 unless KALDRO_BENCH_SIZES says otherwise), timed as the
# first step after the names were taken into a fresh list, against perl
# making the same change to the same names in one process (start-up
# included). Before the timing, each step's new names are set beside perl's
# output and must be the same, line for line.
#
# The machine may be shared: the contenders run in turns, in a new order
# every round, ROUNDS times (default 5), and the medians of the per-round
# ratios count, with their spread (lowest to highest ratio). Then every step
# benchmark runs once more in a process of its own, so that each peak memory
# figure is the benchmark's own.
#
# KALDRO_BASELINE=OTHER_BUILD_DIR times that build's steps too, in the same
# rounds, to set two versions side by side.
#
# Usage: bench/converters/compare_perl.sh [BUILD_DIR]
#   (default: build; environment: KALDRO_BENCH_SIZES, ROUNDS, KALDRO_BASELINE, STEPS)
set -euo pipefail

build=${1:-build}
rounds=${ROUNDS:-5}
sizes=${KALDRO_BENCH_SIZES:-100000 1000000}
bench="$build/bench/converters_bench"
[[ -x $bench ]] || { echo "build the target converters_bench first ($bench)" >&2; exit 1; }
baseline=${KALDRO_BASELINE:+$KALDRO_BASELINE/bench/converters_bench}
[[ -z $baseline || -x $baseline ]] || { echo "no converters_bench in $KALDRO_BASELINE" >&2; exit 1; }
command -v perl >/dev/null || { echo "perl is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The steps, and for each the perl program that makes the same change: the
# flags (-CSD where the change needs characters, not bytes), then the code.
# Where the step changes the base name only, perl cuts the name at its last
# dot first.
names=(${STEPS:-BM_ReplaceStep BM_ReplaceStepWildcards BM_RegularStep BM_FilterStep BM_MacroStep BM_ScriptStep
    BM_ScriptBatchStep})
split='my ($b, $e) = /^(.+)(\.[^.]*)$/ ? ($1, $2) : ($_, "");'
declare -A perl_flags perl_code
perl_flags[BM_ReplaceStep]="-pe"
perl_code[BM_ReplaceStep]='s/a/x/g'
perl_flags[BM_ReplaceStepWildcards]="-CSD -lpe"
perl_code[BM_ReplaceStepWildcards]="$split"' $b =~ s/^(.*)_(.?)/$1-$2/; $_ = $b . $e'
perl_flags[BM_RegularStep]="-pe"
perl_code[BM_RegularStep]='s/(\d+)/<$1>/g'
perl_flags[BM_FilterStep]="-CSD -lpe"
perl_code[BM_FilterStep]="$split"' $b =~ tr/A-Z/a-z/; $b =~ s/(^|[ .!#\$%&'"'"'()=\-~^\@{}\[\]+;,\x{FF65}_\/\\])([a-z])/$1\u$2/g; $b =~ tr/\x{FF01}-\x{FF5E}/\x{21}-\x{7E}/; $_ = $b . $e'
perl_flags[BM_MacroStep]="-pe"
perl_code[BM_MacroStep]='$_ = sprintf("%06d_%s", $., $_)'
perl_flags[BM_ScriptStep]="-CSD -lpe"
perl_code[BM_ScriptStep]="$split"' $b = uc $b; $b =~ tr/ /_/; $_ = $b . $e'
perl_flags[BM_ScriptBatchStep]=${perl_flags[BM_ScriptStep]}
perl_code[BM_ScriptBatchStep]=${perl_code[BM_ScriptStep]}

# perl over the names of the size, its output to $2.
run_perl() {
    # shellcheck disable=SC2086 # the flags are words
    perl ${perl_flags[$1]} "${perl_code[$1]}" "$work/names.txt" >"$2"
}

# The wall-clock milliseconds of one perl run over the names.
perl_ms() {
    local start end
    start=$(date +%s%N)
    run_perl "$1" /dev/null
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

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a ~ /^[0-9.]+$/ && b > 0) printf "%.3f", a / b; else print "n/a" }'; }
# The median, lowest and highest of the numbers in $1.
summary() {
    tr ' ' '\n' <<<"$1" | grep -E '^[0-9.]+$' | sort -g |
        awk '{ v[NR] = $1 } END { if (!NR) { print "n/a n/a n/a"; exit }
              m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f %.3f %.3f\n", m, v[1], v[NR] }'
}

status=0
for size in $sizes; do
    export KALDRO_BENCH_ENTRIES=$size
    "$bench" --write-names "$work/names.txt"

    echo "== $size names: each step's new names against perl's output"
    for name in "${names[@]}"; do
        "$bench" --write-output "$name" "$work/ours.txt"
        run_perl "$name" "$work/perl.txt"
        if cmp -s "$work/ours.txt" "$work/perl.txt"; then
            printf '%-26s same %d names\n' "$name" "$(wc -l <"$work/perl.txt")"
        else
            printf '%-26s DIFFERENT, first lines that differ (ours <, perl >):\n' "$name"
            diff "$work/ours.txt" "$work/perl.txt" | head -6
            status=1
        fi
    done

    declare -A samples=()
    echo "== $size names: first step after a take against perl, load average $(cut -d' ' -f1-3 /proc/loadavg)"
    for ((round = 0; round < rounds; ++round)); do
        mapfile -t order < <(printf '%s\n' "${names[@]}" | shuf)
        for name in "${order[@]}"; do
            if ((RANDOM % 2)); then
                ours=$(bench_run "$name")
                theirs=$(perl_ms "$name")
            else
                theirs=$(perl_ms "$name")
                ours=$(bench_run "$name")
            fi
            samples[$name.ours]+="${ours%% *} "
            samples[$name.perl]+="$theirs "
            samples[$name.ratio]+="$(ratio "${ours%% *}" "$theirs") "
            if [[ -n $baseline ]]; then
                before=$(BENCH=$baseline bench_run "$name")
                samples[$name.baseline]+="$(ratio "${before%% *}" "$theirs") "
            fi
        done
    done
    echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

    printf '%-26s %10s %10s %8s %15s %10s\n' "$size names, $rounds rounds" "ours ms" "perl ms" "ratio" "ratio spread" \
        "baseline"
    for name in "${names[@]}"; do
        read -r ours _ _ <<<"$(summary "${samples[$name.ours]}")"
        read -r theirs _ _ <<<"$(summary "${samples[$name.perl]}")"
        read -r mid low high <<<"$(summary "${samples[$name.ratio]}")"
        before=-
        [[ -z $baseline ]] || read -r before _ _ <<<"$(summary "${samples[$name.baseline]}")"
        printf '%-26s %10s %10s %8s %15s %10s\n' "$name" "$ours" "$theirs" "$mid" "$low-$high" "$before"
    done

    echo "== $size names, every step in one process each: time per step (ms), resident MiB with the list, peak MiB"
    for name in "${names[@]}" BM_UndoRedoCycles; do
        printf '%-26s %s\n' "$name" "$(bench_run "$name" 1)"
        [[ -z $baseline ]] || printf '%-26s %s\n' "  baseline" "$(BENCH=$baseline bench_run "$name" 1)"
    done
done
exit $status
