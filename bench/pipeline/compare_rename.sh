#!/bin/bash
# Renaming N files (default 100,000) side by side, each run on a fresh folder
# of the same empty files f0000001.txt ... renamed to g0000001.txt ...:
#
#   kaldro   kaldro_pipeline: list the folder, take the files, one regular-
#            expression step, check, rename (renameat2, never replacing)
#   bare     pipeline_bare_rename: getdents64 + one statx per entry, one
#            fstatat per target, one renameat2 per file
#   rename   Debian's rename command, given the names by find (a glob of a
#            million names is longer than an argument list may be):
#            find . -maxdepth 1 -name 'f*' -print0 | rename -0 's/^\.\/f/.\/g/'
#   mmv      mmv 'f*' 'g#1'
#
# The machine may be shared: the four run in turns, in a new order every
# round, ROUNDS times (default 5), and the medians count. Besides the whole
# runs (wall time and peak resident memory of the process) it sets the
# phases side by side: kaldro's list + take against the bare listing, its
# check against the bare existence tests, its rename against the bare
# renames.
#
# KALDRO_BASELINE=OTHER_BUILD_DIR adds that build's kaldro_pipeline as a
# fifth contender ("baseline"), to set two versions side by side.
#
# usage: compare_rename.sh [BUILD_DIR]   (environment: KALDRO_BENCH_FILES, ROUNDS, TMPDIR, KALDRO_BASELINE)

set -euo pipefail
shopt -s inherit_errexit

build=$(realpath "${1:-$(dirname "$0")/../../build}")
files=${KALDRO_BENCH_FILES:-100000}
rounds=${ROUNDS:-5}
pipeline=$build/bin/kaldro_pipeline
bare=$build/bench/pipeline_bare_rename

baseline=${KALDRO_BASELINE:+$(realpath "$KALDRO_BASELINE")/bin/kaldro_pipeline}
for tool in "$pipeline" "$bare" ${baseline:+"$baseline"}; do
    [[ -x $tool ]] || { echo "missing $tool (build the targets kaldro_pipeline and pipeline_bare_rename)" >&2; exit 2; }
done
# The tools to compare with come from Debian.
if ! command -v mmv >/dev/null || ! rename --version 2>&1 | grep -q File::Rename; then
    if [[ $(id -u) -eq 0 ]]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y rename mmv >/dev/null
    else
        echo "Debian's rename and mmv are needed: apt-get install -y rename mmv" >&2
        exit 2
    fi
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kaldro-rename-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# A fresh folder of empty files; prints its path.
fresh() {
    local folder
    folder=$(mktemp -d "$scratch/run-XXXXXX")
    (cd "$folder" && seq -f 'f%07g.txt' 1 "$files" | xargs touch)
    sync -f "$folder" 2>/dev/null || true
    echo "$folder"
}

# Runs the command in the folder; prints "milliseconds peak-KiB" and the
# command's stderr on one line.
timed() {
    python3 - "$@" <<'PY'
import resource, subprocess, sys, time
folder, args = sys.argv[1], sys.argv[2:]
start = time.perf_counter()
done = subprocess.run(args, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
elapsed = (time.perf_counter() - start) * 1000
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
if done.returncode != 0:
    sys.stderr.write("%s failed: %s\n" % (args, done.stderr.decode(errors="replace")))
    sys.exit(1)
print("%.1f %d %s" % (elapsed, peak, done.stderr.decode(errors="replace").replace("\n", " ")))
PY
}

# One run of a contender on a fresh folder; checks that every file was renamed.
run_one() {
    local who=$1 folder line renamed
    folder=$(fresh)
    case $who in
    kaldro) line=$(timed "$folder" "$pipeline" "$folder" --regex 's/^f/g/' B --execute --timings) ;;
    baseline) line=$(timed "$folder" "$baseline" "$folder" --regex 's/^f/g/' B --execute --timings) ;;
    bare) line=$(timed "$folder" "$bare" "$folder" f g) ;;
    rename) line=$(timed "$folder" bash -c "set -o pipefail; find . -maxdepth 1 -name 'f*' -print0 | rename -0 's/^\\.\\/f/.\\/g/'") ;;
    mmv) line=$(timed "$folder" mmv 'f*' 'g#1') ;;
    esac
    renamed=$(find "$folder" -maxdepth 1 -name 'g*.txt' | wc -l)
    if [[ $renamed -ne $files ]]; then
        echo "wrong result: $renamed of $files renamed by $who" >&2
        exit 1
    fi
    rm -rf "$folder"
    echo "$line"
}

# The milliseconds of one phase ("take", "check", ...) in a --timings line.
phase() { sed -n "s/.*\b$1: \([0-9.]*\) ms.*/\1/p" <<<"$2"; }

declare -A samples
add() { samples[$1]+="$2 "; }

echo "files: $files, rounds: $rounds, folder: $(df -T "$scratch" | awk 'NR == 2 { print $2 }') in $scratch"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
contenders=(kaldro bare rename mmv ${baseline:+baseline})
for ((round = 0; round < rounds; ++round)); do
    # A new order every round: the first of a round does not always get the quiet moment.
    mapfile -t order < <(printf '%s\n' "${contenders[@]}" | shuf)
    for who in "${order[@]}"; do
        line=$(run_one "$who")
        read -r ms kib rest <<<"$line"
        add "$who.ms" "$ms"
        add "$who.kib" "$kib"
        case $who in
        kaldro | baseline)
            add "$who.take" "$(phase take "$rest")"
            add "$who.steps" "$(phase steps "$rest")"
            add "$who.check" "$(phase check "$rest")"
            add "$who.execute" "$(phase execute "$rest")"
            ;;
        bare)
            add bare.list "$(phase list "$rest")"
            add bare.check "$(phase check "$rest")"
            add bare.execute "$(phase execute "$rest")"
            ;;
        esac
    done
done
echo "load average at the end:   $(cut -d' ' -f1-3 /proc/loadavg)"

median() { tr ' ' '\n' <<<"${samples[$1]}" | grep . | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$(median "$1")" -v b="$(median "$2")" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

echo
printf '%-40s %10s %10s\n' "median of $rounds rounds" "ms" "peak MiB"
for who in "${contenders[@]}"; do
    printf '%-40s %10s %10s\n' "$who (whole process)" "$(median "$who.ms")" \
        "$(awk -v k="$(median "$who.kib")" 'BEGIN { printf "%.1f", k / 1024 }')"
done
for who in kaldro ${baseline:+baseline}; do
    printf '%-40s %10s\n' "$who list + take" "$(median "$who.take")"
    printf '%-40s %10s\n' "$who step" "$(median "$who.steps")"
    printf '%-40s %10s\n' "$who check" "$(median "$who.check")"
    printf '%-40s %10s\n' "$who rename" "$(median "$who.execute")"
done
printf '%-40s %10s\n' "bare getdents64 + statx" "$(median bare.list)"
printf '%-40s %10s\n' "bare existence tests" "$(median bare.check)"
printf '%-40s %10s\n' "bare renameat2" "$(median bare.execute)"
echo
echo "whole run / rename:                   $(ratio kaldro.ms rename.ms)"
echo "whole run / mmv:                      $(ratio kaldro.ms mmv.ms)"
echo "whole run / bare loop:                $(ratio kaldro.ms bare.ms)"
echo "list + take / bare getdents64 + statx: $(ratio kaldro.take bare.list)"
echo "check / bare existence tests:         $(ratio kaldro.check bare.check)"
echo "rename / bare renameat2:              $(ratio kaldro.execute bare.execute)"
if [[ -n $baseline ]]; then
    echo
    echo "baseline: whole run / rename:         $(ratio baseline.ms rename.ms)"
    echo "baseline: whole run / mmv:            $(ratio baseline.ms mmv.ms)"
    echo "baseline: whole run / bare loop:      $(ratio baseline.ms bare.ms)"
    echo "baseline: list + take / bare listing: $(ratio baseline.take bare.list)"
    echo "baseline: check / bare existence:     $(ratio baseline.check bare.check)"
    echo "baseline: rename / bare renameat2:    $(ratio baseline.execute bare.execute)"
fi
