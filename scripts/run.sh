#!/usr/bin/env bash
# Sets up the machine, builds everything and starts KALDRO.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -x build/bin/KALDRO ]; then
  exec build/bin/KALDRO "$@"
fi
echo "The main window is not built yet. What is built so far lies in build/bin:"
ls build/bin
