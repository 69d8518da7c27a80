#!/usr/bin/env bash
# Search speed: nodes per second of morvala-bench side by side with the xboard engines
# fairymax, phalanx, hoichess and gnuchess searching the same eight positions (read from tools/bench.cpp)
# for the same time each, and MorVala's peak memory in one ordinary engine run. morvala-bench
# runs before each engine and after the last; the median of its runs is its figure.
#
# usage: tools/speed_bench.sh
# environment:
#   MORVALA_BUILD_DIR, MORVALA_BENCH_BIN, MORVALA_BIN  binaries (default build/...)
#   SPEED_ST           seconds per position for the xboard engines ("st"; default 5)
#   SPEED_BENCH_DEPTH  depth argument of morvala-bench (default: its own, 7)
#   SPEED_ENGINES      which xboard engines to run (default "fairymax phalanx hoichess gnuchess")
#
# The xboard engines' nodes and times come from their own thinking lines ("depth score time
# nodes pv", time in centiseconds): for each position the last line before its move counts.
# An engine without "feature setboard=1" gets the position through "edit" mode. The ratio is
# taken to the fastest of all the engines that ran.
set -u
export LC_ALL=C
source "$(dirname "$0")/common.sh"

ST=${SPEED_ST:-5}
BENCH_DEPTH=${SPEED_BENCH_DEPTH:-}
ENGINES=${SPEED_ENGINES:-"fairymax phalanx hoichess gnuchess"}
require_binary "$MORVALA_BENCH_BIN"
require_binary "$MORVALA_BIN"
install_missing /usr/bin/time=time /usr/games/fairymax=fairymax /usr/games/phalanx=phalanx \
  /usr/games/hoichess=hoichess /usr/games/gnuchess=gnuchess || die "cannot install the engines"

# The engines: start command and the commands that follow the protocol handshake (books and
# learning off, so that every position is searched).
declare -A ENGINE_CMD=(
  [fairymax]="/usr/games/fairymax"
  [phalanx]="/usr/games/phalanx -b- -l-"
  [hoichess]="/usr/games/hoichess"
  [gnuchess]="/usr/games/gnuchess -x"
)
declare -A ENGINE_INIT=(
  [fairymax]=""
  [phalanx]=""
  [hoichess]="book close"
  [gnuchess]="book off"
)
# gnuchess passes its output on only when a line of input arrives, so it gets an empty line
# (which it answers with "Invalid move:") after every half second without output.
declare -A ENGINE_NUDGE=([gnuchess]=1)

# The bench positions, name and FEN, exactly as morvala-bench searches them.
mapfile -t POSITIONS < <(sed -n 's/^ *{"\([^"]*\)", "\([^"]*\)"},.*/\1|\2/p' "$REPO/tools/bench.cpp")
[ ${#POSITIONS[@]} -eq 8 ] || die "expected 8 positions in tools/bench.cpp, found ${#POSITIONS[@]}"

work=$(mktemp -d /tmp/morvala-speed.XXXXXX)
eng_pid=""
cleanup() {
  [ -n "$eng_pid" ] && kill "$eng_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# edit_commands FEN: the "edit" mode lines that set up the FEN's pieces; a position with Black
# to move is preceded by a2a3 in force mode, the protocol's way to hand the move to Black.
edit_commands() {
  local placement=${1%% *} side
  side=$(cut -d' ' -f2 <<<"$1")
  [ "$side" = b ] && echo "a2a3"
  echo "edit"
  echo "#"
  local colour ch rank file i
  for colour in white black; do
    [ "$colour" = black ] && echo "c"
    rank=8
    file=0
    for ((i = 0; i < ${#placement}; i++)); do
      ch=${placement:i:1}
      case "$ch" in
        /) rank=$((rank - 1)); file=0 ;;
        [1-8]) file=$((file + ch)) ;;
        *)
          local letters=abcdefgh
          if [[ $colour = white && $ch =~ [PNBRQK] ]]; then
            echo "$ch${letters:file:1}$rank"
          elif [[ $colour = black && $ch =~ [pnbrqk] ]]; then
            echo "${ch^^}${letters:file:1}$rank"
          fi
          file=$((file + 1))
          ;;
      esac
    done
  done
  echo "."
}

# engine_line ENGINE DEADLINE: reads the next line of the engine running in search_position (its
# output `out`, its input `in`) into `line`; false at the end of its output or once DEADLINE (a
# value of SECONDS) has passed. An engine that needs a nudge gets an empty line after every half
# second without output.
engine_line() {
  local status
  while [ "$SECONDS" -lt "$2" ]; do
    if [ -z "${ENGINE_NUDGE[$1]:-}" ]; then
      IFS= read -r -t $(($2 - SECONDS + 1)) line <&"$out"
      return
    fi
    IFS= read -r -t 0.5 line <&"$out" && return 0
    status=$?
    [ "$status" -gt 128 ] || return 1  # above 128: the half second passed without a line
    echo >&"$in"
  done
  return 1
}

# search_position ENGINE FEN: one engine process searches one position for ST seconds; sets
# RESULT_NODES and RESULT_CS from its last thinking line (both 0 when it printed none).
search_position() {
  local name=$1 fen=$2 line features="" last="" deadline
  mkdir -p "$work/$name"
  # shellcheck disable=SC2086  # the command holds the program and its switches
  coproc ENG { cd "$work/$name" && exec ${ENGINE_CMD[$name]} 2>&1; }
  eng_pid=$ENG_PID
  local in=${ENG[1]} out=${ENG[0]}
  printf 'xboard\nprotover 2\n' >&"$in"
  deadline=$((SECONDS + 10))
  while engine_line "$name" "$deadline"; do
    [[ $line == feature* ]] && features+=" $line"
    [[ $line == feature*done=1* ]] && break
  done
  [ -n "${ENGINE_INIT[$name]}" ] && echo "${ENGINE_INIT[$name]}" >&"$in"
  printf 'new\nforce\n' >&"$in"
  if [[ $features == *setboard=1* ]]; then
    echo "setboard $fen" >&"$in"
  else
    edit_commands "$fen" >&"$in"
  fi
  printf 'post\nst %d\ngo\n' "$ST" >&"$in"
  deadline=$((SECONDS + 3 * ST + 20))
  while engine_line "$name" "$deadline"; do
    if [[ $line =~ ^\ *[0-9]+\.?\ +[-+]?[0-9]+\ +([0-9]+)\ +([0-9]+)(\ |$) ]]; then
      last="${BASH_REMATCH[2]} ${BASH_REMATCH[1]}"
    fi
    [[ $line =~ ^(move\ |My\ move\ is) ]] && break
  done
  { echo "quit" >&"$in"; } 2>/dev/null
  local i
  for ((i = 0; i < 20; i++)); do
    kill -0 "$eng_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$eng_pid" 2>/dev/null
  wait "$eng_pid" 2>/dev/null
  eng_pid=""
  read -r RESULT_NODES RESULT_CS <<<"${last:-0 0}"
}

# morvala-bench runs before each engine and once after the last, so that its runs are spread
# over the same stretch of time as the engines' searches; its figure is the median of the runs.
MV_NPS=()
run_bench() {
  echo "== morvala-bench ${BENCH_DEPTH:+depth $BENCH_DEPTH }(fixed depth, 8 positions), run $((${#MV_NPS[@]} + 1))"
  local out
  # shellcheck disable=SC2086
  out=$("$MORVALA_BENCH_BIN" $BENCH_DEPTH) || die "morvala-bench failed"
  echo "$out"
  mv_nodes=$(sed -n 's/^Nodes searched: \([0-9]*\)/\1/p' <<<"$out")
  local secs nps
  secs=$(sed -n 's/^Elapsed: \([0-9.]*\) s/\1/p' <<<"$out")
  nps=$(sed -n 's/^Nodes\/second: \([0-9]*\)/\1/p' <<<"$out")
  if [ -z "$mv_nodes" ] || [ -z "$secs" ] || [ -z "$nps" ]; then
    die "unexpected morvala-bench output"
  fi
  MV_NPS+=("$nps")
}

declare -A TOTAL_NODES TOTAL_CS
for name in $ENGINES; do
  [ -n "${ENGINE_CMD[$name]:-}" ] || die "unknown engine $name"
  run_bench
  echo "== $name, st $ST per position"
  TOTAL_NODES[$name]=0
  TOTAL_CS[$name]=0
  for p in "${POSITIONS[@]}"; do
    search_position "$name" "${p#*|}"
    nodes=$RESULT_NODES
    cs=$RESULT_CS
    printf '   %-14s nodes %10s  time %6.2f s\n' "${p%%|*}" "$nodes" "$(calc "$cs / 100")"
    TOTAL_NODES[$name]=$((TOTAL_NODES[$name] + nodes))
    TOTAL_CS[$name]=$((TOTAL_CS[$name] + cs))
  done
done

run_bench
mapfile -t sorted < <(printf '%s\n' "${MV_NPS[@]}" | sort -n)
count=${#sorted[@]}
mv_nps=$(calc "(${sorted[$(((count - 1) / 2))]} + ${sorted[$((count / 2))]}) / 2")
mv_secs=$(calc "$mv_nodes / $mv_nps")

echo
echo "== nodes per second (xboard engines: totals of their last thinking line per position)"
echo "morvala-bench runs (nodes/s): ${MV_NPS[*]}; the median counts"
printf '%-16s %14s %10s %14s\n' engine "total nodes" "seconds" "nodes/s"
printf '%-16s %14s %10.2f %14.0f\n' morvala-bench "$mv_nodes" "$mv_secs" "$mv_nps"
best_name="" best_nps=0
for name in $ENGINES; do
  secs=$(calc "${TOTAL_CS[$name]} / 100")
  nps=$(calc "${TOTAL_CS[$name]} > 0 ? ${TOTAL_NODES[$name]} * 100 / ${TOTAL_CS[$name]} : 0")
  printf '%-16s %14s %10.2f %14.0f\n' "$name" "${TOTAL_NODES[$name]}" "$secs" "$nps"
  if awk "BEGIN { exit !($nps > $best_nps) }"; then
    best_name=$name
    best_nps=$nps
  fi
done
if [ -n "$best_name" ]; then
  printf 'MorVala / fastest other engine (%s): %.3f\n' "$best_name" "$(calc "$mv_nps / $best_nps")"
fi

echo
echo "== MorVala peak memory (default table size, one game start and a depth-6 search)"
mkdir -p "$work/memory"
mem_out=$(cd "$work/memory" && printf 'xboard\nprotover 2\nnew\nsd 6\ngo\nquit\n' |
  /usr/bin/time -v "$MORVALA_BIN" 2>&1 >/dev/null)
rss=$(sed -n 's/.*Maximum resident set size (kbytes): \([0-9]*\)/\1/p' <<<"$mem_out")
[ -n "$rss" ] || die "no memory figure from /usr/bin/time"
printf 'Maximum resident set size: %s kB (%.1f MiB)\n' "$rss" "$(calc "$rss / 1024")"
