#!/bin/bash
# Renaming N files (default 100,000) side by side, each run on a fresh folder
# of the same empty files f0000001.txt ... renamed to g0000001.txt ...:
#
#   steps    kaldro_pipeline: list the folder, take the files, one regular-
#            expression step (no check, nothing renamed)
#   check    the same plus the check
#   execute  the same plus check and execution (renames through renameat2)
#   bare     pipeline_bare_rename: getdents64 + one renameat2 per file
#   rename   Debian's rename command: rename 's/^f/g/' *
#
# Each is run ROUNDS times (default 3); the best time counts. The ratios at
# the end compare the pipeline's check and execution (as its --timings
# measures them inside the process) and its whole run (listing, take, step,
# check, execution, exit) with the bare loop and with the rename command.
#
# usage: compare_rename.sh [BUILD_DIR]   (environment: KALDRO_BENCH_FILES, ROUNDS, TMPDIR)

set -euo pipefail
shopt -s inherit_errexit

build=$(realpath "${1:-$(dirname "$0")/../../build}")
files=${KALDRO_BENCH_FILES:-100000}
rounds=${ROUNDS:-3}
pipeline=$build/bin/kaldro_pipeline
bare=$build/bench/pipeline_bare_rename

for tool in "$pipeline" "$bare"; do
    [[ -x $tool ]] || { echo "missing $tool (build the targets kaldro_pipeline and pipeline_bare_rename)" >&2; exit 2; }
done
if ! command -v rename >/dev/null || ! rename --version 2>&1 | grep -q File::Rename; then
    echo "Debian's rename command is missing: apt-get install -y rename" >&2
    exit 2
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

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Runs "$@" inside a fresh folder (its path replaces @DIR@) and prints the
# elapsed milliseconds, then what the command wrote to stderr on one line;
# checks that the files were renamed when asked to.
measure() {
    local expect=$1
    shift
    local folder start end renamed args=()
    folder=$(fresh)
    for arg in "$@"; do args+=("${arg//@DIR@/$folder}"); done
    start=$(now_ms)
    (cd "$folder" && "${args[@]}" >/dev/null 2>"$scratch/stderr")
    end=$(now_ms)
    renamed=$(find "$folder" -maxdepth 1 -name 'g*.txt' | wc -l)
    if [[ $expect == renamed && $renamed -ne $files ]] || [[ $expect == kept && $renamed -ne 0 ]]; then
        echo "wrong result: $renamed of $files renamed by $*" >&2
        exit 1
    fi
    rm -rf "$folder"
    echo "$((end - start)) $(tr '\n' ' ' <"$scratch/stderr")"
}

# The best of the rounds: its milliseconds, then its stderr line.
best() {
    local expect=$1 best= line
    shift
    for ((round = 0; round < rounds; ++round)); do
        line=$(measure "$expect" "$@")
        if [[ -z $best || ${line%% *} -lt ${best%% *} ]]; then best=$line; fi
    done
    echo "$best"
}

# The milliseconds of one phase ("check", "execute") in a --timings line.
phase() { sed -n "s/.*$1: \([0-9]*\)\.[0-9]* ms.*/\1/p" <<<"$2"; }

echo "files: $files, rounds: $rounds, folder: $(df -T "$scratch" | awk 'NR == 2 { print $2 }') in $scratch"

steps=$(best kept "$pipeline" @DIR@ --regex 's/^f/g/' B)
steps=${steps%% *}
echo "kaldro_pipeline, steps only:             ${steps} ms"
check=$(best kept "$pipeline" @DIR@ --regex 's/^f/g/' B --check)
check=${check%% *}
echo "kaldro_pipeline, with check:             ${check} ms (printing every entry)"
executed=$(best renamed "$pipeline" @DIR@ --regex 's/^f/g/' B --execute --timings)
execute=${executed%% *}
checkPhase=$(phase check "$executed")
executePhase=$(phase execute "$executed")
echo "kaldro_pipeline, with check and execute: ${execute} ms"
echo "  phases of that run:                    take $(phase take "$executed") ms, steps $(phase steps "$executed") ms, check ${checkPhase} ms, execute ${executePhase} ms"
bareTime=$(best renamed "$bare" @DIR@ f g)
bareTime=${bareTime%% *}
echo "bare renameat2 loop:                     ${bareTime} ms"
# The glob is expanded by the shell inside the fresh folder; a larger stack
# limit raises the kernel's limit on the size of the argument list.
renameTime=$(best renamed bash -c "ulimit -s unlimited 2>/dev/null || ulimit -s 1048576; rename 's/^f/g/' *")
renameTime=${renameTime%% *}
echo "rename 's/^f/g/' *:                      ${renameTime} ms"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
checkExecute=$((checkPhase + executePhase))
echo
echo "check + execute (${checkExecute} ms) / bare loop:      $(ratio "$checkExecute" "$bareTime")"
echo "check + execute / rename command:             $(ratio "$checkExecute" "$renameTime")"
echo "whole pipeline (process) / bare loop:         $(ratio "$execute" "$bareTime")"
echo "whole pipeline (process) / rename command:    $(ratio "$execute" "$renameTime")"
