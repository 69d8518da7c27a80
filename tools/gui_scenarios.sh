#!/usr/bin/env bash
# GUI scenarios: MorVala under the real xboard in its -noGUI mode, on a private Xvfb display,
# against fairymax from set-up positions (which xboard sends with "edit", and for Black to move
# with its a2a3 kludge), and in xboard's analysis of a game from a set-up position. Every game
# must end with a result on the board: no forfeit, no illegal move from either side, no engine
# that died or hung. Then xboard with its window, driven by xdotool as a user would: Edit Game
# and New Game while the engine thinks on its move, Retract Move, and OK in the engine's
# settings dialog with a settings file present. The matrix of what happened is printed at the end.
#
# usage: tools/gui_scenarios.sh [GAMES [TIMECONTROL]]
#   GAMES        games per position, colours alternating, MorVala White in the first (default 2)
#   TIMECONTROL  "MOVES MINUTES[:SECONDS]" of xboard's -mps/-tc (default "40 0:30")
# environment:
#   MORVALA_BUILD_DIR / MORVALA_BIN  the engine (default build/morvala)
#   SCENARIO_DIR     results directory (default /tmp/morvala-scenarios): per scenario the PGN,
#                    xboard's debug log and output, and MorVala's standard error
#   SCENARIO_OPPONENT  opponent command (default /usr/games/fairymax)
#   SCENARIO_MAX_MOVES xboard adjudicates a draw after this many moves (default 150)
#   SCENARIO_DELAY   seconds of analysis per move in the analysis scenario (default 1)
# Exit status: 0 when every scenario ended as it must, 1 when one did not, 2 when the scenarios
# could not be run.
set -u
export LC_ALL=C
source "$(dirname "$0")/common.sh"

GAMES=${1:-2}
TIMECONTROL=${2:-"40 0:30"}
OPPONENT=${SCENARIO_OPPONENT:-/usr/games/fairymax}
RESULTS=${SCENARIO_DIR:-/tmp/morvala-scenarios}
MAX_MOVES=${SCENARIO_MAX_MOVES:-150}
DELAY=${SCENARIO_DELAY:-1}

[[ $GAMES =~ ^[1-9][0-9]*$ ]] || setup_error "GAMES must be a positive number, not '$GAMES'"
read -r tc_moves tc_time extra <<<"$TIMECONTROL"
[[ ${tc_moves:-} =~ ^[1-9][0-9]*$ && ${tc_time:-} =~ ^[0-9]+(:[0-5][0-9])?$ && -z ${extra:-} ]] ||
  setup_error "TIMECONTROL must look like '40 0:30' or '40 1', not '$TIMECONTROL'"
[[ $RESULTS != *[[:space:]]* ]] || setup_error "SCENARIO_DIR must not contain blanks"
require_match_tools "$OPPONENT"
install_missing /usr/bin/xdotool=xdotool || setup_error "cannot install xdotool"

# The longest a game may take: every side's controls up to the move limit, plus slack.
tc_secs=$(clock_seconds "$tc_time")
game_limit=$((2 * (MAX_MOVES + tc_moves - 1) / tc_moves * tc_secs + 60))

# The positions: both sides may castle; Black to move with White's a-pawn on a2 (where xboard's
# a2a3 kludge finds its pawn in the start position too); Black to move with that pawn on a4.
declare -A FENS=(
  [castling]="r3k2r/pppq1ppp/2npbn2/4p3/4P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1"
  [black-a2]="rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"
  [black-no-a2]="rnbqkbnr/pppp1ppp/8/4p3/P3P3/8/1PPP1PPP/RNBQKBNR b KQkq - 0 2"
)
ORDER=(castling black-a2 black-no-a2)

mkdir -p "$RESULTS" || setup_error "cannot create $RESULTS"
RESULTS=$(cd "$RESULTS" && pwd)
rm -rf "${RESULTS:?}"/*

xvfb_pid=""
xboard_group=""
cleanup() {
  stop_xboard
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}
# Ends what is left of xboard's process group (an engine may outlive xboard).
stop_xboard() {
  stop_group "$xboard_group"
  xboard_group=""
}
trap cleanup EXIT
trap 'exit 2' INT TERM HUP

start_display "$RESULTS/display" "$RESULTS/xvfb.log"

# start_xboard DIR LIMIT ARGS...: xboard on the private display with MorVala as first engine
# (through a launcher that keeps its standard error and notes its exit status in its output,
# where the debug log records it) and the opponent as second, each in an empty working folder,
# xboard with a private home; its standard input is a pipe that never ends, as -noGUI stops at
# the end of its input. Sets xboard_pid.
start_xboard() {
  local dir=$1 limit=$2
  shift 2
  mkdir -p "$dir/morvala-dir" "$dir/opponent-dir" "$dir/home"
  write_launcher "$dir/morvala" "$dir/morvala-stderr.log"
  HOME=$dir/home DISPLAY=:$display setsid timeout -k 10 "$limit" /usr/games/xboard "${no_gui[@]}" \
    -fcp "$dir/morvala" -fd "$dir/morvala-dir" \
    -scp "$OPPONENT" -sd "$dir/opponent-dir" -secondComputerString "" \
    -debug -nameOfDebugFile "$dir/xboard-debug.log" \
    -saveSettingsOnExit false -soundProgram /bin/true "$@" \
    < <(sleep "$limit") >"$dir/xboard-output.txt" 2>&1 &
  xboard_pid=$!
  xboard_group=$xboard_pid
}

no_gui=(-noGUI)  # the games and the analysis run without xboard's window
status=0
started=$SECONDS
# Step 1. The games from each position.
for name in "${ORDER[@]}"; do
  dir=$RESULTS/$name
  mkdir -p "$dir"
  echo "${FENS[$name]}" >"$dir/position.fen"
  echo "== $name: $GAMES games from ${FENS[$name]}"
  start_xboard "$dir" $((GAMES * game_limit)) -mg "$GAMES" -lpf "$dir/position.fen" \
    -sgf "$dir/games.pgn" -mps "$tc_moves" -tc "$tc_time" -xponder -autoflag -xexit \
    -testClaims true -checkMates true -materialDraws true -adjudicateDrawMoves "$MAX_MOVES"
  wait "$xboard_pid"
  echo "$?" >"$dir/xboard-status"
  xboard_group=""
done

# Step 2. xboard analyses the first game from the castling position, move by move, with
# MorVala; once it has gone through the game to its result, it leaves analysis.
dir=$RESULTS/analysis
mkdir -p "$dir"
cp "$RESULTS/castling/games.pgn" "$dir/game.pgn" 2>/dev/null || touch "$dir/game.pgn"
plies=$(python3 - "$dir/game.pgn" <<'EOF'
import re, sys
text = open(sys.argv[1]).read().split('\n\n[')[0]
moves = re.sub(r'\{[^}]*\}|\([^)]*\)|\[[^\]]*\]|\d+\.+', ' ', text).split()
print(len([m for m in moves if m not in ('1-0', '0-1', '1/2-1/2', '*')]))
EOF
)
echo "$plies" >"$dir/plies"
echo "== analysis: xboard's Analyze File of the first castling game ($plies plies), ${DELAY}s a move"
limit=$((plies * (DELAY + 1) + 120))
start_xboard "$dir" "$limit" -lgf "$dir/game.pgn" -lgi 1 -mode AnalyzeFile -timeDelay "$DELAY"
for ((waited = 0; waited < limit; waited++)); do
  # The analysis has reached the end of the game when xboard sends "exit" after "analyze".
  if sed -n '/>first : analyze/,$p' "$dir/xboard-debug.log" 2>/dev/null | grep -q '>first : exit'; then
    sleep 3  # room for anything the engine would still say about the final position
    break
  fi
  kill -0 "$xboard_pid" 2>/dev/null || break
  sleep 1
done
stop_xboard
echo "$waited" >"$dir/waited"

# Step 3. xboard with its window, MorVala alone, 40 moves in 5 minutes so that its first move
# takes many seconds. The keys are xboard's own: Ctrl-E Edit Game, Ctrl-N New Game, Ctrl-W
# Machine White, Ctrl-M Move Now, Ctrl-X Retract Move; a move typed on the board goes through
# xboard's type-in box. Without a window manager the board window is at 0,0, with the Engine
# menu at 272,14 and its "Engine #1 Settings" item at 340,118.
no_gui=()
x() { DISPLAY=:$display xdotool "$@" 2>/dev/null; }
board() { x search --onlyvisible --name "MorVala" | head -1; }
press() {
  local w
  w=$(board)
  x windowfocus --sync "$w"
  x key "$1"
}
type_move() {
  local w
  w=$(board)
  x windowfocus --sync "$w"
  x type --delay 80 "$1"
  sleep 0.5
  x key Return
}
# wait_log DIR PATTERN SECONDS: until xboard's debug log has a line matching PATTERN.
wait_log() {
  local i
  for ((i = 0; i < $3 * 10; i++)); do
    grep -qE "$2" "$1/xboard-debug.log" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
# The engine thinks on its first move once xboard has sent "go" and a thinking line came back.
wait_thinking() { wait_log "$1" ">first : go" 20 && wait_log "$1" "<first : +[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ " 20 && sleep 2; }
ACTIONS=(edit-game new-game retract options-ok)
for name in "${ACTIONS[@]}"; do
  dir=$RESULTS/$name
  mkdir -p "$dir/morvala-dir"
  echo "== $name"
  mode=MachineWhite
  [ "$name" = retract ] && mode=MachineBlack
  [ "$name" = options-ok ] && mode=EditGame
  [ "$name" = options-ok ] && printf '* use_resign 1\n* resign_score 50\n' >"$dir/morvala-dir/morvala.ini"
  start_xboard "$dir" 120 -mps 40 -tc 5 -initialMode "$mode"
  wait_log "$dir" "feature done=1" 20
  sleep 1
  case $name in
    edit-game)
      wait_thinking "$dir"
      press ctrl+e
      sleep 1
      type_move e2e4
      sleep 2
      ;;
    new-game)
      wait_thinking "$dir"
      press ctrl+n
      sleep 2
      press ctrl+w
      wait_thinking "$dir"
      press ctrl+m
      wait_log "$dir" "<first : move " 20
      sleep 1
      ;;
    retract)
      type_move e2e4
      wait_thinking "$dir"
      press ctrl+m
      wait_log "$dir" "<first : move " 20
      sleep 1
      press ctrl+x
      sleep 1
      type_move d2d4
      sleep 3
      press ctrl+m
      sleep 2
      ;;
    options-ok)
      w=$(board)
      x mousemove --window "$w" 272 14 click 1
      sleep 0.5
      x mousemove --window "$w" 340 118 click 1
      sleep 1
      d=$(x search --onlyvisible --name "Engine Settings" | head -1)
      h=$(x getwindowgeometry "$d" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
      if [ -n "$d" ] && [ -n "$h" ]; then
        x mousemove --window "$d" 13 $((h - 55)) click 1  # tick Show statistics
        sleep 0.5
        x mousemove --window "$d" 128 $((h - 24)) click 1  # OK
      fi
      sleep 1
      press ctrl+n
      sleep 2
      ;;
  esac
  stop_xboard
done
echo "scenarios finished after $((SECONDS - started)) s"
echo

# Step 3. The matrix.
python3 - "$RESULTS" "$GAMES" "${ORDER[@]}" <<'EOF' || status=1
import re, sys, os

results, games, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
failed = False

def lines(path):
    try:
        return open(path, errors='replace').read().splitlines()
    except OSError:
        return []

def engine_lines(log, who, direction):
    mark = ('<' if direction == 'in' else '>') + who + ' : '
    return [l.split(mark, 1)[1] for l in log if mark in l]

def common_anomalies(log, stderr):
    found = []
    for who, label in (('first', 'MorVala'), ('second', 'fairymax')):
        for text in engine_lines(log, who, 'in'):
            if text.lower().startswith('illegal move'):
                found.append('%s said: %s' % (label, text))
            elif text.startswith('Error') and who == 'first':
                found.append('%s said: %s' % (label, text))
    for text in engine_lines(log, 'first', 'in'):
        m = re.match(r'# morvala-launcher: engine process exited with status (\d+)', text)
        if m and m.group(1) != '0':
            found.append('MorVala exited with status ' + m.group(1))
    if any(l.strip() for l in stderr):
        found.append('MorVala wrote on standard error: ' + stderr[0][:60])
    return found

print('%-12s %-5s %-8s %-8s %-40s %s' % ('scenario', 'game', 'MorVala', 'result', 'ending', 'anomalies'))
for name in names:
    d = os.path.join(results, name)
    log = lines(os.path.join(d, 'xboard-debug.log'))
    pgn = open(os.path.join(d, 'games.pgn'), errors='replace').read() if os.path.exists(os.path.join(d, 'games.pgn')) else ''
    status = ''.join(lines(os.path.join(d, 'xboard-status'))).strip()
    anomalies = common_anomalies(log, lines(os.path.join(d, 'morvala-stderr.log')))
    if status not in ('0', ''):
        anomalies.append('xboard ended with status %s (124: the time limit)' % status)
    records = [r for r in re.split(r'\n(?=\[Event )', pgn) if r.strip()]
    for g in range(games):
        record = records[g] if g < len(records) else ''
        tag = lambda t: (re.search(r'\[%s "([^"]*)"\]' % t, record) or [None, '?'])[1]
        colour = 'White' if 'MorVala' in tag('White') else 'Black' if 'MorVala' in tag('Black') else '?'
        result = tag('Result')
        ending = re.findall(r'\{([^}]*)\}\s*(?:1-0|0-1|1/2-1/2|\*)\s*$', record.strip())
        ending = ending[-1] if ending else ''
        bad = []
        if result not in ('1-0', '0-1', '1/2-1/2'):
            bad.append('no result')
        if re.search(r'illegal|forfeit|on time|time forfeit|flag|crash|exit', ending, re.I):
            bad.append('ended by: ' + ending)
        row = bad + (anomalies if g == 0 else [])
        failed |= bool(row)
        print('%-12s %-5d %-8s %-8s %-40s %s' % (name, g + 1, colour, result, ending[:40], '; '.join(row) or 'none'))

d = os.path.join(results, 'analysis')
log = lines(os.path.join(d, 'xboard-debug.log'))
out = engine_lines(log, 'first', 'in')
sent = engine_lines(log, 'first', 'out')
started = sent.index('analyze') if 'analyze' in sent else len(sent)
# The moves up to the position shown are fed between the set-up and "analyze".
fed = max([i for i, s in enumerate(sent[:started]) if s == 'edit'] or [started])
moves = [s for s in sent[fed:] if re.fullmatch(r'[a-h][1-8][a-h][1-8][qrbn]?', s)]
thinking = [t for t in out if re.match(r'\s*\d+ -?\d+ \d+ \d+ ', t)]
results_said = [t for t in out if re.match(r'(1-0|0-1|1/2-1/2|game is a draw|computer mates|resign)', t)]
ends = [re.match(r'GameEnds\((\d+),', l).group(1) for l in log if l.startswith('GameEnds(')]
codes = {'26': '1-0', '27': '0-1', '28': '1/2-1/2'}
final = codes.get(ends[-1], 'none') if ends else 'none'
anomalies = common_anomalies(log, lines(os.path.join(d, 'morvala-stderr.log')))
if results_said:
    anomalies.append('MorVala gave results while analysing: ' + '; '.join(results_said[:3]))
plies = int(''.join(lines(os.path.join(d, 'plies'))) or 0)
if len(moves) != plies:
    anomalies.append('%d of the %d moves of the game reached MorVala' % (len(moves), plies))
if 'exit' not in sent[started:]:
    anomalies.append('xboard did not reach the end of the game')
if final == 'none':
    anomalies.append('no result on the board')
failed |= bool(anomalies)
print('%-12s %-5s %-8s %-8s %-40s %s' % ('analysis', '1', 'analyses', final,
      '%d moves analysed, %d thinking lines' % (len(moves), len(thinking)), '; '.join(anomalies) or 'none'))

# The interface's own actions: what MorVala received and sent around each one.
def parsed(log):
    rows = []
    for l in log:
        m = re.match(r'(\d+) ([<>])first : (.*)', l)
        if m:
            rows.append((int(m.group(1)), m.group(2), m.group(3)))
    return rows

def after(rows, i, direction, test):
    for j in range(i + 1, len(rows)):
        if rows[j][1] == direction and test(rows[j][2]):
            return j
    return None

def pong_delay(rows, i):
    ping = after(rows, i, '>', lambda t: t.startswith('ping '))
    if ping is None:
        return None
    pong = after(rows, ping, '<', lambda t: t == 'pong ' + rows[ping][2].split()[1])
    return None if pong is None else rows[pong][0] - rows[i][0]

def is_move(t):
    return t.startswith('move ')

for name in ('edit-game', 'new-game', 'retract', 'options-ok'):
    d = os.path.join(results, name)
    log = lines(os.path.join(d, 'xboard-debug.log'))
    rows = parsed(log)
    bad = common_anomalies(log, lines(os.path.join(d, 'morvala-stderr.log')))
    said = []
    go = after(rows, -1, '>', lambda t: t == 'go')
    if name in ('edit-game', 'new-game'):
        # xboard's New Game restarts an engine that does not reuse its process: "quit" first.
        words = ('force',) if name == 'edit-game' else ('new', 'quit')
        stop = None if go is None else after(rows, go, '>', lambda t: t in words)
        word = rows[stop][2] if stop is not None else words[0]
        if word == 'quit':  # xboard reads nothing more from the engine it quits
            said.append('quit, restarted')
            stop = after(rows, stop, '>', lambda t: t == 'new')
            word = 'new'
            if stop is None:
                bad.append('xboard sent no new after quit')
                failed = True
                print('%-12s %-5s %-8s %-8s %-40s %s' % (name, '1', 'GUI', '', '', '; '.join(bad)))
                continue
        if stop is None:
            bad.append('xboard sent no %s during the search' % word)
        else:
            moved = [r for r in rows[go:stop] if r[1] == '<' and is_move(r[2])]
            if moved:
                said.append('moved before %s, the action came late' % word)
            if after(rows, stop, '<', is_move) is not None and name == 'edit-game':
                bad.append('a move after force')
            delay = pong_delay(rows, stop)
            if delay is None or delay > 1000:
                bad.append('no pong within 1 s of %s' % word)
            else:
                said.append('%s to pong %d ms' % (word, delay))
            if name == 'edit-game':
                if after(rows, stop, '>', lambda t: t == 'e2e4') is None:
                    bad.append("the user's move did not reach MorVala")
                else:
                    said.append("user's e2e4 taken")
            else:
                again = after(rows, stop, '>', lambda t: t == 'go')
                if again is None or after(rows, again, '<', is_move) is None:
                    bad.append('no move in the new game')
                else:
                    said.append('moved in the new game')
    elif name == 'retract':
        back = after(rows, -1, '>', lambda t: t in ('remove', 'undo'))
        moves = [r for r in rows if r[1] == '<' and is_move(r[2])]
        if back is None:
            bad.append('xboard sent no remove')
        elif after(rows, back, '>', lambda t: t == 'd2d4') is None or after(rows, back, '<', is_move) is None:
            bad.append('no reply to the move after Retract Move')
        else:
            said.append('%s, then d2d4 answered with %s' % (rows[back][2], [r[2] for r in moves][-1]))
        if len(moves) != 2:
            bad.append('%d engine moves, 2 expected' % len(moves))
    else:
        offered = [r[2] for r in rows if r[1] == '<' and r[2].startswith('feature option=')]
        if 'feature option="Resign -check 1"' not in offered or 'feature option="Resign score -spin 50 1 999"' not in offered:
            bad.append('the options do not show the settings file: ' + '; '.join(offered))
        first = after(rows, -1, '>', lambda t: t.startswith('option '))
        if first is None:
            bad.append('OK sent no option')
        else:
            sent = [r[2] for r in rows[first:] if r[1] == '>' and r[2].startswith('option ')]
            nxt = after(rows, first, '>', lambda t: not t.startswith('option '))
            replies = [r[2] for r in rows[first:nxt] if r[1] == '<' and r[2].strip()]
            said.append('%d options sent' % len(sent))
            if replies != ['[morvala] show hash stats       = yes']:
                bad.append('OK changed more than the box: ' + '; '.join(replies[:4]))
        tables = [r[2] for r in rows if r[1] == '<' and r[2].startswith('Choosing default nrTtBits')]
        if len(set(tables)) != 1 or len(tables) < 2:
            bad.append('table sizes over the games: ' + ', '.join(t.split()[-1] for t in tables))
        else:
            said.append('table 2^%s in %d games' % (tables[0].split()[-1], len(tables)))
    failed |= bool(bad)
    print('%-12s %-5s %-8s %-8s %-40s %s' % (name, '1', 'GUI', '', '; '.join(said)[:40], '; '.join(bad) or 'none'))
sys.exit(1 if failed else 0)
EOF
echo
echo "results in $RESULTS"
exit "$status"
