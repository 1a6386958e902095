#!/usr/bin/env bash
# Fresh machine → build → every test. With --sanitize the tests are built and run under
# AddressSanitizer and UndefinedBehaviorSanitizer in a separate tree; with --tsan the tests of
# threaded code (threads, synchronisation, the animation painter, the banner composer and its
# budget search, the command line, the windows) under ThreadSanitizer; with --scalar every test
# with the vector kernels off (their plain C++ twins, as without SSE2).
# The plain run shares build/ and its build type with scripts/run-demo.sh. The sanitizer build is
# made with clang, the others with the system's default compiler (GCC on Debian).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
if [[ "${1:-}" == "--tsan" ]]; then
  dir="$root/build-tsan"
  ZAZAV_BUILD_TARGET=threaded_tests bash "$root/scripts/build.sh" "$dir" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAZAV_TSAN=ON -DZAZAV_BENCH=OFF -DZAZAV_APP=ON
  # The windows' tests too (offscreen, without the browser engine's strip; Qt's own calls are
  # suppressed by tests/app/qt-tsan.supp).
  cmake --build "$dir" --target main_window_test composer_window_test banner_settings_test texts_test
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
  ctest --test-dir "$dir" --output-on-failure -j2
  exit 0
elif [[ "${1:-}" == "--sanitize" ]]; then
  dir="$root/build-asan"
  CC=clang CXX=clang++ bash "$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Debug \
    -DZAZAV_SANITIZE=ON -DZAZAV_BENCH=OFF
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
elif [[ "${1:-}" == "--scalar" ]]; then
  dir="$root/build-scalar"
  bash "$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAZAV_SIMD=OFF \
    -DZAZAV_BENCH=OFF -DZAZAV_APP=OFF
else
  dir="$root/build"
  bash "$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
ctest --test-dir "$dir" --output-on-failure -j2
