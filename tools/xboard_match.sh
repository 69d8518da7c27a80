#!/usr/bin/env bash
# A match of MorVala against fairymax under the real xboard GUI in its -noGUI match mode, on a
# private Xvfb display; afterwards the score and every anomaly found (illegal move, crash, hang,
# loss on time) are printed by tools/match_report.py.
#
# usage: tools/xboard_match.sh [GAMES [TIMECONTROL]]
#   GAMES        number of games, colours alternating, MorVala White in the first (default 2)
#   TIMECONTROL  "MOVES MINUTES[:SECONDS] [INCREMENT]" like the protocol's level command:
#                "40 1" is 40 moves in 1 minute, repeating; "0 2 1" is 2 minutes for the game
#                plus 1 second a move (default "40 1")
# environment:
#   MORVALA_BUILD_DIR / MORVALA_BIN  the engine (default build/morvala)
#   MATCH_DIR        results directory (default /tmp/morvala-match): games.pgn, the xboard debug
#                    log xboard-debug.log, xboard-output.txt, morvala-stderr.log, report.txt
#   MATCH_OPPONENT   opponent command (default /usr/games/fairymax)
#   MATCH_MAX_MOVES  xboard adjudicates a draw after this many moves (default 200)
#   MATCH_TIMEOUT    overall limit in seconds (default: what the time control allows, plus slack)
# Exit status: 0 when the match ran and showed no illegal move, crash or hang (losses on time are
# reported but pass); 1 when it showed one; 2 when the match could not be run at all.
set -u
export LC_ALL=C
source "$(dirname "$0")/common.sh"

GAMES=${1:-2}
TIMECONTROL=${2:-"40 1"}
OPPONENT=${MATCH_OPPONENT:-/usr/games/fairymax}
RESULTS=${MATCH_DIR:-/tmp/morvala-match}
MAX_MOVES=${MATCH_MAX_MOVES:-200}

setup_error() {
  echo "xboard_match.sh: $*" >&2
  exit 2
}

[[ $GAMES =~ ^[1-9][0-9]*$ ]] || setup_error "GAMES must be a positive number, not '$GAMES'"
read -r tc_moves tc_time tc_inc extra <<<"$TIMECONTROL"
[[ ${tc_moves:-} =~ ^[0-9]+$ && ${tc_time:-} =~ ^[0-9]+(:[0-5][0-9])?$ && -z ${extra:-} ]] ||
  setup_error "TIMECONTROL must look like '40 1', '40 0:30' or '0 2 1', not '$TIMECONTROL'"
[[ -z ${tc_inc:-} || $tc_inc =~ ^[0-9]+$ ]] || setup_error "bad increment '$tc_inc'"
[[ $RESULTS != *[[:space:]]* ]] || setup_error "MATCH_DIR must not contain blanks"

[ -x "$MORVALA_BIN" ] || setup_error "$MORVALA_BIN not found (run 'make' first, or set MORVALA_BUILD_DIR)"
wanted=(/usr/games/xboard=xboard /usr/bin/Xvfb=xvfb /usr/bin/python3=python3)
[ "$OPPONENT" = /usr/games/fairymax ] && wanted+=(/usr/games/fairymax=fairymax)
install_missing "${wanted[@]}" || setup_error "cannot install ${wanted[*]}"

# Time control: xboard's -mps/-tc, or -inc for an incremental one; and from it the longest a
# game can last when every game goes to the move limit.
tc_secs=$((10#${tc_time%%:*} * 60))
[[ $tc_time == *:* ]] && tc_secs=$((tc_secs + 10#${tc_time#*:}))
if [ "$tc_moves" -eq 0 ] || [ -n "${tc_inc:-}" ]; then
  tc_args=(-tc "$tc_time" -inc "${tc_inc:-0}")
  side_secs=$((tc_secs + MAX_MOVES * ${tc_inc:-0}))
else
  tc_args=(-mps "$tc_moves" -tc "$tc_time")
  side_secs=$(((MAX_MOVES + tc_moves - 1) / tc_moves * tc_secs))
fi
LIMIT=${MATCH_TIMEOUT:-$((GAMES * (2 * side_secs + 60) + 60))}

# The results directory: old match files go; MorVala and the opponent get fresh, empty working
# directories (so no morvala.ini is read), xboard a private home (so no settings file is read
# or written).
mkdir -p "$RESULTS" || setup_error "cannot create $RESULTS"
RESULTS=$(cd "$RESULTS" && pwd)
PGN=$RESULTS/games.pgn
DEBUG_LOG=$RESULTS/xboard-debug.log
XB_OUT=$RESULTS/xboard-output.txt
ENGINE_STDERR=$RESULTS/morvala-stderr.log
REPORT=$RESULTS/report.txt
rm -rf "$PGN" "$DEBUG_LOG" "$XB_OUT" "$ENGINE_STDERR" "$REPORT" "$RESULTS/xvfb.log" \
  "$RESULTS/morvala-dir" "$RESULTS/opponent-dir" "$RESULTS/xboard-home" "$RESULTS/run"
mkdir -p "$RESULTS/morvala-dir" "$RESULTS/opponent-dir" "$RESULTS/xboard-home" "$RESULTS/run"

# MorVala runs through a launcher that keeps its standard error and, when its process ends,
# writes the exit status into its output, where xboard's debug log records it: xboard itself
# reports a dead engine only as a loss on time.
LAUNCHER=$RESULTS/run/morvala
cat >"$LAUNCHER" <<EOF
#!/usr/bin/env bash
$(printf '%q' "$MORVALA_BIN") "\$@" 2>>$(printf '%q' "$ENGINE_STDERR")
status=\$?
echo "# morvala-launcher: engine process exited with status \$status"
exit \$status
EOF
chmod +x "$LAUNCHER"

xvfb_pid=""
xboard_group=""
# The clean-up ends what is left of xboard's process group (an engine that hangs can outlive
# xboard) and the Xvfb server.
cleanup() {
  if [ -n "$xboard_group" ] && kill -0 -- "-$xboard_group" 2>/dev/null; then
    kill -TERM -- "-$xboard_group" 2>/dev/null
    sleep 1
    kill -KILL -- "-$xboard_group" 2>/dev/null
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  exec 7>&- 2>/dev/null
  rm -f "$RESULTS/run/xboard-stdin"
}
trap cleanup EXIT
trap 'exit 2' INT TERM HUP

# A private X display: Xvfb picks a free display number itself and writes it to fd 9.
Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$RESULTS/run/display" \
  >"$RESULTS/xvfb.log" 2>&1 &
xvfb_pid=$!
for ((i = 0; i < 100; i++)); do
  [ -s "$RESULTS/run/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || setup_error "Xvfb did not start: $(tail -3 "$RESULTS/xvfb.log")"
  sleep 0.1
done
display=$(tr -dc 0-9 <"$RESULTS/run/display")
[ -n "$display" ] || setup_error "Xvfb gave no display number"

# xboard reads its standard input in -noGUI mode and stops at its end, so it gets a pipe that
# never ends: a FIFO held open for reading and writing here.
mkfifo "$RESULTS/run/xboard-stdin"
exec 7<>"$RESULTS/run/xboard-stdin"

echo "== xboard match: $GAMES games, MorVala ($MORVALA_BIN) vs $OPPONENT, time control $TIMECONTROL"
echo "display :$display, results in $RESULTS, overall limit ${LIMIT}s"
started=$SECONDS
# timeout runs xboard in a process group of its own (with the engines), which the clean-up
# and the limit end as a whole; xboard can linger after a TERM, hence the KILL 10 s later.
# -autoflag makes xboard end a game when a clock runs out (without it a hung engine stalls the
# match), -xponder keeps the opponent from thinking on MorVala's time, -xexit suppresses the
# closing pop-up. The opponent is not told "computer": fairymax 5.0b answers it with an error
# and then often dies of a segmentation fault.
HOME=$RESULTS/xboard-home DISPLAY=:$display timeout -k 10 "$LIMIT" /usr/games/xboard \
  -noGUI -mg "$GAMES" -sgf "$PGN" \
  -fcp "$LAUNCHER" -fd "$RESULTS/morvala-dir" \
  -scp "$OPPONENT" -sd "$RESULTS/opponent-dir" -secondComputerString "" \
  "${tc_args[@]}" -xponder -autoflag -xexit \
  -testClaims true -checkMates true -materialDraws true -adjudicateDrawMoves "$MAX_MOVES" \
  -debug -nameOfDebugFile "$DEBUG_LOG" \
  -saveSettingsOnExit false -soundProgram /bin/true \
  <&7 >"$XB_OUT" 2>&1 &
xboard_pid=$!
xboard_group=$xboard_pid

while kill -0 "$xboard_pid" 2>/dev/null; do
  if grep -q "Failed to start" "$XB_OUT" 2>/dev/null; then
    cat "$XB_OUT" >&2
    setup_error "xboard could not start an engine"
  fi
  sleep 1
done
wait "$xboard_pid"
xboard_status=$?
echo "xboard finished after $((SECONDS - started)) s with status $xboard_status"
grep -v '^ALSA\|^aplay' "$XB_OUT" | sed 's/^/  /'

timed_out=()
[ "$xboard_status" -eq 124 ] || [ "$xboard_status" -eq 137 ] && timed_out=(--timed-out)
echo
python3 "$REPO/tools/match_report.py" --pgn "$PGN" --debug-log "$DEBUG_LOG" \
  --xboard-output "$XB_OUT" --engine-stderr "$ENGINE_STDERR" --engine-name MorVala \
  --games "$GAMES" "${timed_out[@]}" | tee "$REPORT"
status=${PIPESTATUS[0]}
echo "PGN: $PGN"
echo "xboard debug log: $DEBUG_LOG"
exit "$status"
