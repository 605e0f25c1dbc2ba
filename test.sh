#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test; then builds the program
# and its tools as run.sh does and runs there the tests that limit the
# address space, which the sanitizers' allocators do not bear.
set -euo pipefail
cd "$(dirname "$0")"

./tools/install-deps.sh
# Line tables are enough for the sanitizers' reports and build faster.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DPQ_SANITIZE=ON -DPQ_BUILD_BENCH=OFF >/dev/null
cmake --build build-test --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen
(
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
  export LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
  cd build-test
  ctest --output-on-failure --parallel "$(nproc)" --timeout 600
)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" >/dev/null
cmake --build build --parallel "$(nproc)" --target pastelloquin pq-render pq-edit pq-panel pq-bench pq-tests
cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 -R 'UnderMemoryLimit\.'
