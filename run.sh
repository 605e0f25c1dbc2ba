#!/usr/bin/env bash
# Installs what is missing, builds Pastelloquin and its tools, and starts it.
set -euo pipefail
cd "$(dirname "$0")"

./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" >/dev/null
cmake --build build --parallel "$(nproc)" --target pastelloquin pq-render pq-edit pq-panel pq-bench

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. Start the program with a virtual one: xvfb-run ./run.sh" >&2
  exit 1
fi
exec ./build/bin/pastelloquin "$@"
