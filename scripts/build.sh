#!/usr/bin/env bash
# Sets up the machine and builds everything into build/ (program and plug-ins in build/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
werror=OFF
[ "${KALDRO_WERROR:-OFF}" = ON ] && werror=ON
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALDRO_WERROR=$werror
cmake --build build -j "$(nproc)"
