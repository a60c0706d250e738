#!/bin/bash
# The side-by-side benchmarks in one go, each at the sizes it is judged at,
# printing each one's own table of figures and ratios:
#
#   pipeline    bench/pipeline/compare_rename.sh: list, one step, check and
#               rename against Debian's rename, mmv and a bare system-call loop
#   converters  bench/converters/compare_perl.sh: every kind of step against
#               perl making the same change (the outputs compared first)
#   pages       diskpages_bench: the Rename page's check and execution of
#               100,000 entries against the engine's own (not with QUICK: it
#               has no size of its own); window_million_bench: a whole job
#               through the window, phase by phase, against the engine's execution
#   startup     bench/startup/compare_startup.sh: the program's start to its
#               window shown against a bare Qt window
#   stored      storedfiles_bench: huge settings and data files read and written
#
# Sizes: 100,000 and 1,000,000 names or files where the bench takes a size;
# QUICK=1 runs small sizes and few rounds instead, to see that all of it works.
# The benchmark targets are built first where they are missing.
#
# usage: bench/run_all.sh [BUILD_DIR] [BENCH...]
#   (default: build, every bench; environment: QUICK, ROUNDS, TMPDIR)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
shift || true
benches=("$@")
((${#benches[@]})) || benches=(pipeline converters pages startup stored)

if [[ ${QUICK:-0} == 1 ]]; then
    sizes=(2000 20000)
    export ROUNDS=${ROUNDS:-2}
    startup_rounds=${ROUNDS}
    min_time=0.01
else
    sizes=(100000 1000000)
    startup_rounds=${ROUNDS:-30}
    min_time=0.5
fi

cmake --build "$build" --target kaldro_pipeline pipeline_bare_rename converters_bench diskpages_bench \
    window_million_bench startup_window startup_minimal storedfiles_bench fil_KALDRO mac_KALDRO arc_zip >/dev/null

# Windows run offscreen with a runtime folder of their own.
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime

status=0
run() {
    echo
    echo "######## $*"
    "$@" || { status=1; echo "######## failed: $*"; }
}

for bench in "${benches[@]}"; do
    case $bench in
    pipeline)
        for size in "${sizes[@]}"; do
            KALDRO_BENCH_FILES=$size run bash "$here/pipeline/compare_rename.sh" "$build"
        done ;;
    converters)
        KALDRO_BENCH_SIZES="${sizes[*]}" run bash "$here/converters/compare_perl.sh" "$build" ;;
    pages)
        [[ ${QUICK:-0} == 1 ]] || run "$build/bench/diskpages_bench"
        for size in "${sizes[@]}"; do
            run "$build/bench/window_million_bench" "$size"
        done ;;
    startup)
        ROUNDS=$startup_rounds run bash "$here/startup/compare_startup.sh" "$build" ;;
    stored)
        run "$build/bench/storedfiles_bench" --benchmark_min_time="$min_time" ;;
    *)
        echo "no bench $bench (pipeline, converters, pages, startup, stored)" >&2
        status=2 ;;
    esac
done
exit $status
