#!/usr/bin/env bash
# A match of MorVala against fairymax under the real xboard GUI in its -noGUI match mode, played
# by several jobs side by side, each on a private Xvfb display; each opening of the openings file
# is played twice, colours reversed. Afterwards the games go into one PGN, and the score, the Elo
# difference, the losses on time, MorVala's time per move and every anomaly found (illegal move,
# crash, hang) are printed by tools/match_report.py.
#
# usage: tools/xboard_match.sh [-j JOBS] [GAMES [TIMECONTROL]]
#   -j JOBS      matches side by side (default MATCH_JOBS)
#   GAMES        number of games, colours alternating, MorVala White in the odd ones (default 2);
#                games 2k-1 and 2k start from the same opening
#   TIMECONTROL  "st S" for S seconds a move, or
#                "MOVES MINUTES[:SECONDS] [INCREMENT]" like the protocol's level command:
#                "40 1" is 40 moves in 1 minute, repeating; "0 2 1" is 2 minutes for the game
#                plus 1 second a move (default "40 1")
# environment:
#   MORVALA_BUILD_DIR / MORVALA_BIN  the engine (default build/morvala)
#   MATCH_OPENINGS   PGN file of openings (default none: every game starts from the initial
#                    position, which is no measurement); opening k is played in games 2k-1, 2k
#   MATCH_OPENING_OFFSET  openings skipped at the start of the file (default 0), so that other
#                    runs play other openings; the file wraps around
#   MATCH_JOBS       matches side by side (default half the cores, at least 1, at most one per
#                    pair of games); job N plays a contiguous block of the games in MATCH_DIR/job-N
#   MATCH_DIR        results directory (default /tmp/morvala-match): games.pgn (all games, in
#                    order), report.txt, and per job its games.pgn, the xboard debug log
#                    xboard-debug.log, xboard-output.txt, morvala-stderr.log, openings.pgn
#   MATCH_OPPONENT   opponent command (default /usr/games/fairymax)
#   MATCH_MAX_MOVES  xboard adjudicates a draw after this many moves (default 200)
#   MATCH_TIMEOUT    limit in seconds for each job (default: what the time control allows for
#                    its games, plus slack)
#   MATCH_FAIL_ON_TIME_LOSS  1: a loss on time by MorVala fails the match (default 0)
#   MATCH_SETTINGS   text of a morvala.ini for MorVala's working directory (default none), e.g.
#                    "* strong_play 1" for the strong style
#   MATCH_PROTOCOL   xboard (default) or uci: xboard talks to MorVala as a UCI engine (-fUCI),
#                    through Debian's polyglot adapter (installed when missing); the style is then
#                    the UCI default, strong
# Exit status: 0 when the match ran and showed no illegal move, crash or hang (losses on time are
# reported but pass, unless MATCH_FAIL_ON_TIME_LOSS=1); 1 when it showed one; 2 when the match
# could not be run at all.
set -u
export LC_ALL=C
source "$(dirname "$0")/common.sh"

JOBS=${MATCH_JOBS:-}
while getopts "j:" option; do
  case $option in
    j) JOBS=$OPTARG ;;
    *) setup_error "usage: tools/xboard_match.sh [-j JOBS] [GAMES [TIMECONTROL]]" ;;
  esac
done
shift $((OPTIND - 1))

GAMES=${1:-2}
TIMECONTROL=${2:-"40 1"}
OPPONENT=${MATCH_OPPONENT:-/usr/games/fairymax}
RESULTS=${MATCH_DIR:-/tmp/morvala-match}
MAX_MOVES=${MATCH_MAX_MOVES:-200}
OPENINGS=${MATCH_OPENINGS:-}
OFFSET=${MATCH_OPENING_OFFSET:-0}
FAIL_ON_TIME_LOSS=${MATCH_FAIL_ON_TIME_LOSS:-0}
PROTOCOL=${MATCH_PROTOCOL:-xboard}
protocol_args=()
case $PROTOCOL in
  xboard) ;;
  uci) install_missing /usr/games/polyglot=polyglot || setup_error "cannot install polyglot"
    protocol_args=(-fUCI -adapterCommand '/usr/games/polyglot -noini -ec "%fcp" -ed "%fd"') ;;
  *) setup_error "MATCH_PROTOCOL is xboard or uci, not '$PROTOCOL'" ;;
esac
[ -n "$JOBS" ] || JOBS=$(($(nproc 2>/dev/null || echo 2) / 2))
[ "$JOBS" = 0 ] && JOBS=1

[[ $GAMES =~ ^[1-9][0-9]*$ ]] || setup_error "GAMES must be a positive number, not '$GAMES'"
[[ $JOBS =~ ^[1-9][0-9]*$ ]] || setup_error "the jobs must be a positive number, not '$JOBS'"
[[ $OFFSET =~ ^[0-9]+$ ]] || setup_error "MATCH_OPENING_OFFSET must be a number, not '$OFFSET'"
[[ $FAIL_ON_TIME_LOSS =~ ^[01]$ ]] || setup_error "MATCH_FAIL_ON_TIME_LOSS must be 0 or 1"
read -r tc_moves tc_time tc_inc extra <<<"$TIMECONTROL"
st_secs=
if [ "${tc_moves:-}" = st ]; then  # "st S": a fixed S seconds a move (xboard's -searchTime)
  [[ ${tc_time:-} =~ ^[1-9][0-9]*$ && -z ${tc_inc:-} ]] || setup_error "bad time per move in '$TIMECONTROL'"
  st_secs=$tc_time
  tc_moves=0 tc_time=0
fi
[[ ${tc_moves:-} =~ ^[0-9]+$ && ${tc_time:-} =~ ^[0-9]+(:[0-5][0-9])?$ && -z ${extra:-} ]] ||
  setup_error "TIMECONTROL must look like '40 1', '40 0:30', '0 2 1' or 'st 1', not '$TIMECONTROL'"
[[ -z ${tc_inc:-} || $tc_inc =~ ^[0-9]+$ ]] || setup_error "bad increment '$tc_inc'"
[[ $RESULTS != *[[:space:]]* ]] || setup_error "MATCH_DIR must not contain blanks"
nr_openings=0
if [ -n "$OPENINGS" ]; then
  [ -f "$OPENINGS" ] || setup_error "openings file '$OPENINGS' not found"
  OPENINGS=$(cd "$(dirname "$OPENINGS")" && pwd)/$(basename "$OPENINGS")
  [[ $OPENINGS != *[[:space:]]* ]] || setup_error "the openings file's path must not contain blanks"
  nr_openings=$(grep -c '^\[Event ' "$OPENINGS")
  [ "$nr_openings" -gt 0 ] || setup_error "no games (no [Event tags) in $OPENINGS"
fi

require_match_tools "$OPPONENT"

# Time control: xboard's -mps/-tc, or -inc for an incremental one; and from it the longest a
# game can last when every game goes to the move limit.
tc_secs=$(clock_seconds "$tc_time")
if [ -n "$st_secs" ]; then
  tc_args=(-searchTime "$((st_secs / 60)):$(printf %02d $((st_secs % 60)))")  # minutes:seconds
  side_secs=$((MAX_MOVES * (st_secs + 1)))
elif [ "$tc_moves" -eq 0 ] || [ -n "${tc_inc:-}" ]; then
  tc_args=(-tc "$tc_time" -inc "${tc_inc:-0}")
  side_secs=$((tc_secs + MAX_MOVES * ${tc_inc:-0}))
else
  tc_args=(-mps "$tc_moves" -tc "$tc_time")
  side_secs=$(((MAX_MOVES + tc_moves - 1) / tc_moves * tc_secs))
fi

# The jobs: the games go in pairs (the last one may be single), and job j of J gets the pairs
# from j*P/J on, P the number of pairs, so that every job begins with an odd game, where MorVala
# is White. No job gets less than a pair.
pairs=$(((GAMES + 1) / 2))
[ "$JOBS" -gt "$pairs" ] && JOBS=$pairs
job_first=()
job_games=()
for ((j = 0; j < JOBS; j++)); do
  first_pair=$((j * pairs / JOBS))
  end_pair=$(((j + 1) * pairs / JOBS))
  last_game=$((2 * end_pair))
  [ "$last_game" -gt "$GAMES" ] && last_game=$GAMES
  job_first+=($((2 * first_pair + 1)))
  job_games+=($((last_game - 2 * first_pair)))
done

# The results directory: old match files go, among them those of a match played before the
# jobs came.
mkdir -p "$RESULTS" || setup_error "cannot create $RESULTS"
RESULTS=$(cd "$RESULTS" && pwd)
PGN=$RESULTS/games.pgn
REPORT=$RESULTS/report.txt
rm -rf "$PGN" "$REPORT" "$RESULTS"/job-* "$RESULTS/xboard-debug.log" \
  "$RESULTS/xboard-output.txt" "$RESULTS/morvala-stderr.log" "$RESULTS/xvfb.log" \
  "$RESULTS/morvala-dir" "$RESULTS/opponent-dir" "$RESULTS/xboard-home" "$RESULTS/run"

# write_openings FIRST COUNT FILE: the openings FIRST+1 to FIRST+COUNT of the openings file,
# wrapping around at its end, into FILE.
write_openings() {
  awk -v first="$1" -v count="$2" '
    /^\[Event / { n++ }
    n > 0 { game[n] = game[n] $0 "\n" }
    END { for (i = 0; i < count; i++) printf "%s", game[(first + i) % n + 1] }
  ' "$OPENINGS" >"$3"
}

# run_job DIR FIRST GAMES: one xboard match of GAMES games, the match's games FIRST on, in DIR,
# on a display of its own; it runs in a shell of its own. It writes xboard's exit status into
# DIR/xboard-status and ends with 2 when the match could not be run.
run_job() {
  local first=$2 games=$3
  local limit=${MATCH_TIMEOUT:-$((games * (2 * side_secs + 60) + 60))}
  local xboard_pid display status
  # Not local: the clean-up runs when the job's shell exits.
  dir=$1
  xvfb_pid=""
  xboard_group=""
  local pgn=$dir/games.pgn debug_log=$dir/xboard-debug.log xb_out=$dir/xboard-output.txt
  local engine_stderr=$dir/morvala-stderr.log launcher=$dir/run/morvala
  # MorVala and the opponent get fresh, empty working directories (so no morvala.ini is read
  # unless MATCH_SETTINGS gives one), xboard a private home (so no settings file is read or
  # written).
  mkdir -p "$dir/morvala-dir" "$dir/opponent-dir" "$dir/xboard-home" "$dir/run"
  [ -n "${MATCH_SETTINGS:-}" ] && printf '%s\n' "$MATCH_SETTINGS" > "$dir/morvala-dir/morvala.ini"

  # The openings of the job's pairs, in order; xboard's -loadGameIndex -2 takes game k of the
  # file for the games 2k-1 and 2k, and the match's colours alternate, the first engine White
  # in the first game (-sameColorGames would stop that). -rewindIndex goes back to the start
  # only after the last opening, which never comes, as the file holds one per pair.
  local opening_args=()
  if [ -n "$OPENINGS" ]; then
    local nr_pairs=$(((games + 1) / 2))
    write_openings $((OFFSET + (first - 1) / 2)) "$nr_pairs" "$dir/openings.pgn"
    opening_args=(-lgf "$dir/openings.pgn" -lgi -2 -rewindIndex "$nr_pairs")
  fi

  # MorVala runs through a launcher that keeps its standard error and notes its exit status.
  write_launcher "$launcher" "$engine_stderr"

  # The clean-up ends what is left of xboard's process group (an engine that hangs can outlive
  # xboard) and the Xvfb server.
  job_cleanup() {
    stop_group "$xboard_group"
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    exec 7>&- 2>/dev/null
    rm -f "$dir/run/xboard-stdin"
  }
  trap job_cleanup EXIT
  trap 'exit 2' INT TERM HUP

  # A private X display.
  start_display "$dir/run/display" "$dir/xvfb.log"

  # xboard reads its standard input in -noGUI mode and stops at its end, so it gets a pipe
  # that never ends: a FIFO held open for reading and writing here.
  mkfifo "$dir/run/xboard-stdin"
  exec 7<>"$dir/run/xboard-stdin"

  echo "games $first to $((first + games - 1)) on display :$display, limit ${limit}s"
  local started=$SECONDS
  # timeout runs xboard in a process group of its own (with the engines), which the clean-up
  # and the limit end as a whole; xboard can linger after a TERM, hence the KILL 10 s later.
  # -autoflag makes xboard end a game when a clock runs out (without it a hung engine stalls
  # the match), -xponder keeps the opponent from thinking on MorVala's time, -xexit suppresses
  # the closing pop-up. The opponent is not told "computer": fairymax 5.0b answers it with an
  # error and then often dies of a segmentation fault.
  HOME=$dir/xboard-home DISPLAY=:$display timeout -k 10 "$limit" /usr/games/xboard \
    -noGUI -mg "$games" -sgf "$pgn" "${opening_args[@]}" \
    -fcp "$launcher" -fd "$dir/morvala-dir" "${protocol_args[@]}" \
    -scp "$OPPONENT" -sd "$dir/opponent-dir" -secondComputerString "" \
    "${tc_args[@]}" -xponder -autoflag -xexit \
    -testClaims true -checkMates true -materialDraws true -adjudicateDrawMoves "$MAX_MOVES" \
    -debug -nameOfDebugFile "$debug_log" \
    -saveSettingsOnExit false -soundProgram /bin/true \
    <&7 >"$xb_out" 2>&1 &
  xboard_pid=$!
  xboard_group=$xboard_pid

  while kill -0 "$xboard_pid" 2>/dev/null; do
    if grep -q "Failed to start" "$xb_out" 2>/dev/null; then
      cat "$xb_out" >&2
      setup_error "xboard could not start an engine"
    fi
    sleep 1
  done
  wait "$xboard_pid"
  status=$?
  echo "$status" >"$dir/xboard-status"
  echo "xboard finished after $((SECONDS - started)) s with status $status"
  grep -v '^ALSA\|^aplay' "$xb_out" | sed 's/^/  /'
}

job_pids=()
# The clean-up stops the jobs still running; each ends its own xboard and Xvfb.
cleanup() {
  local pid
  for pid in "${job_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null
  done
  for pid in "${job_pids[@]}"; do
    wait "$pid" 2>/dev/null
  done
}
trap cleanup EXIT
trap 'echo "xboard_match.sh: interrupted" >&2; exit 2' INT TERM HUP

openings_text="the initial position (no MATCH_OPENINGS)"
[ -n "$OPENINGS" ] && openings_text="$OPENINGS from opening $((OFFSET % nr_openings + 1)) on"
echo "== xboard match: $GAMES games, MorVala ($MORVALA_BIN) vs $OPPONENT, time control $TIMECONTROL"
echo "openings: $openings_text"
echo "$JOBS job(s), results in $RESULTS"
started=$SECONDS
report_jobs=()
for ((j = 0; j < JOBS; j++)); do
  dir=$RESULTS/job-$((j + 1))
  mkdir -p "$dir"
  echo "job $((j + 1)): games ${job_first[j]} to $((job_first[j] + job_games[j] - 1))"
  run_job "$dir" "${job_first[j]}" "${job_games[j]}" >"$dir/job.log" 2>&1 &
  job_pids+=($!)
  report_jobs+=(--job "$dir" "${job_first[j]}" "${job_games[j]}")
done

setup_failed=0
for ((j = 0; j < JOBS; j++)); do
  wait "${job_pids[j]}"
  job_status=$?
  echo "job $((j + 1)):"
  sed 's/^/  /' "$RESULTS/job-$((j + 1))/job.log"
  [ "$job_status" -eq 2 ] && setup_failed=1
done
job_pids=()
echo "all jobs finished after $((SECONDS - started)) s"
[ "$setup_failed" -eq 0 ] || setup_error "a job could not run its match"

report_args=("${report_jobs[@]}" --merged-pgn "$PGN" --engine-name MorVala)
[ -n "$OPENINGS" ] && report_args+=(--openings "$OPENINGS" --opening-offset "$OFFSET")
[ "$FAIL_ON_TIME_LOSS" -eq 1 ] && report_args+=(--fail-on-time-loss)
echo
python3 "$REPO/tools/match_report.py" "${report_args[@]}" | tee "$REPORT"
status=${PIPESTATUS[0]}
echo "PGN: $PGN"
echo "xboard debug logs: $RESULTS/job-*/xboard-debug.log"
exit "$status"
