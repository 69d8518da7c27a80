#!/usr/bin/env bash
# tsan_check.sh [BUILD_DIR [JOBS]]: in a ThreadSanitizer build (make tsan builds build-tsan/),
# runs the tests that start more than one thread and a UCI search on four threads that `stop`
# ends, and fails on a failing test or on any report of the sanitizer, in the test programs or
# in the engines they start.
set -u -o pipefail
build=${1:-build-tsan}
jobs=${2:-4}
[ -x "$build/morvala" ] || { echo "tsan_check.sh: $build/morvala not built" >&2; exit 1; }

# The searches on several threads (in process and through both protocols), the position that
# travels to another thread, the UCI front end (its principal lines are checked on a thread of
# their own) and two searches at once on two threads.
threadTests='^(StrongThreads|PositionRecord|Uci)\.|^StrongProtocol\.CoresGivesTheStrongStyleItsThreads$'

reports=$(mkdir -p "$build/tsan-reports" && cd "$build/tsan-reports" && pwd)
rm -f "$reports"/report*
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 log_path=$reports/report"
status=0

echo "== the thread tests"
(cd "$build" && ctest --output-on-failure -j "$jobs" -R "$threadTests") || status=1

# The session: a move-time search on four threads (the book off, so that the search runs),
# stopped after a second, then quit.
echo "== a UCI search on four threads"
out=$({
  printf 'uci\nsetoption name Style value strong\nsetoption name OwnBook value false\n'
  printf 'setoption name Threads value 4\nisready\n'
  printf 'position startpos\ngo movetime 2000\n'
  sleep 1
  printf 'stop\n'
  sleep 1
  printf 'quit\n'
} | MORVALA_KEY_SEED=1 "$build/morvala")
engineStatus=$?
if [ $engineStatus -ne 0 ] || ! grep -q '^info depth [1-9]' <<<"$out" || ! grep -q '^bestmove ' <<<"$out"; then
  echo "the session ended with status $engineStatus and this output:"
  echo "$out"
  status=1
else
  grep '^info depth [1-9]' <<<"$out" | tail -1
  grep '^bestmove ' <<<"$out"
fi

if compgen -G "$reports/report*" > /dev/null; then
  echo "== ThreadSanitizer reports"
  cat "$reports"/report*
  status=1
else
  echo "no ThreadSanitizer report"
fi
exit $status
