#!/usr/bin/env bash
# Plays a match of MorVala against another engine (or another build of MorVala) under
# cutechess-cli, from the balanced openings, each opening with either colour, and prints the score,
# the Elo difference with its 95 % interval and the losses on time (tools/cutechess_report.py).
#
#   tools/cutechess_match.sh [-n GAMES] [-t TC] [-j JOBS] [-s] [-b] [-u] [-o OPTION=VALUE]... OPPONENT
#
# OPPONENT is one of fairymax, hoichess, phalanx, gnuchess (run as a UCI engine with its book
# off), glaurung, toga2, or `morvala:PATH` for another build of the engine (self-play; PATH is its
# binary, options for it follow with -O). Options:
#   -n GAMES   games (default 200; an even number, both colours of each opening)
#   -t TC      cutechess time control (default 40/20: 40 moves in 20 seconds, repeating)
#   -j JOBS    games side by side (default half the cores)
#   -s         sequential probability ratio test (elo0=0 elo1=5 alpha=beta=0.05), ending early
#   -b         MorVala plays with its opening book; without -b every MorVala plays without one
#              (a morvala.ini in its folder says `* use_book 0`), so that the openings file alone
#              decides the openings and measurements stay comparable
#   -u         MorVala plays as a UCI engine (proto=uci; its Style option is strong unless -o sets it)
#   -o OPT=VAL an option for MorVala (e.g. Style=strong); -O OPT=VAL the same for the opponent
#   -N NAME    MorVala's name in the games (default MorVala; the opponent build is MorVala-base)
# MATCH_DIR (default /tmp/morvala-cutechess) keeps games.pgn and cutechess's output.
# cutechess-cli is $CUTECHESS, else the first on PATH, else the one ../shared/cutechess/build.sh
# builds; the openings are $MATCH_OPENINGS, else ../shared/openings.pgn, else tools/openings.pgn.
set -u -o pipefail
source "$(dirname "$0")/common.sh"

games=200 tc=40/20 jobs=$(( $(nproc) / 2 )) sprt=0 book=0 name=MorVala proto=xboard
[ "$jobs" -ge 1 ] || jobs=1
own_options=() their_options=()
while getopts "n:t:j:sbuo:O:N:" flag; do
  case $flag in
    n) games=$OPTARG ;;
    t) tc=$OPTARG ;;
    j) jobs=$OPTARG ;;
    s) sprt=1 ;;
    b) book=1 ;;
    u) proto=uci ;;
    o) own_options+=("option.$OPTARG") ;;
    O) their_options+=("option.$OPTARG") ;;
    N) name=$OPTARG ;;
    *) die "usage: $0 [-n GAMES] [-t TC] [-j JOBS] [-s] [-b] [-u] [-o OPT=VAL] [-O OPT=VAL] [-N NAME] OPPONENT" ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || die "name one opponent: fairymax, hoichess, phalanx, gnuchess, glaurung, toga2 or morvala:PATH"
opponent=$1
require_binary "$MORVALA_BIN"

case $opponent in
  fairymax) install_missing /usr/games/fairymax=fairymax; them=(name=fairymax cmd=/usr/games/fairymax proto=xboard) ;;
  hoichess) install_missing /usr/games/hoichess=hoichess; them=(name=hoichess cmd=/usr/games/hoichess arg=-x proto=xboard) ;;
  phalanx) install_missing /usr/games/phalanx=phalanx; them=(name=phalanx cmd=/usr/games/phalanx arg=-l- arg=-b- proto=xboard) ;;
  gnuchess) install_missing /usr/games/gnuchess=gnuchess
    them=(name=gnuchess cmd=/usr/games/gnuchess arg=-u proto=uci option.OwnBook=false) ;;
  glaurung) install_missing /usr/games/glaurung=glaurung; them=(name=glaurung cmd=/usr/games/glaurung proto=uci) ;;
  toga2) install_missing /usr/games/toga2=toga2; them=(name=toga2 cmd=/usr/games/toga2 proto=uci) ;;
  morvala:*) base=${opponent#morvala:}; require_binary "$base"
    them=(name=MorVala-base "cmd=$base" proto=xboard) ;;
  *) die "unknown opponent '$opponent'" ;;
esac

cutechess=$(find_cutechess) || exit 1
openings=${MATCH_OPENINGS:-$REPO/../shared/openings.pgn}
[ -f "$openings" ] || openings=$REPO/tools/openings.pgn
dir=${MATCH_DIR:-/tmp/morvala-cutechess}
rm -rf "$dir"
mkdir -p "$dir/morvala" "$dir/opponent"   # working folders of their own
if [ "$book" = 0 ]; then
  echo "* use_book 0" > "$dir/morvala/morvala.ini"
  case $opponent in morvala:*) echo "* use_book 0" > "$dir/opponent/morvala.ini" ;; esac
fi

extra=(-games 2 -rounds $((games / 2)))
if [ "$sprt" = 1 ]; then extra+=(-sprt elo0=0 elo1=5 alpha=0.05 beta=0.05); fi
echo "MorVala ($MORVALA_BIN, $proto ${own_options[*]}) against $opponent ${their_options[*]}: $games games at $tc," \
  "$jobs at a time, openings from $openings"
"$cutechess" \
  -engine "name=$name" "cmd=$MORVALA_BIN" "proto=$proto" "dir=$dir/morvala" ${own_options[@]+"${own_options[@]}"} \
  -engine "${them[@]}" "dir=$dir/opponent" ${their_options[@]+"${their_options[@]}"} \
  -each tc="$tc" \
  -openings file="$openings" format=pgn order=random -repeat "${extra[@]}" \
  -concurrency "$jobs" -recover -pgnout "$dir/games.pgn" >"$dir/cutechess.log" 2>&1
status=$?
grep -E '^(Score of|Elo difference|SPRT|Finished match)' "$dir/cutechess.log" | tail -n 4
[ "$status" -eq 0 ] || { tail -n 20 "$dir/cutechess.log" >&2; die "cutechess-cli exited with status $status"; }
python3 "$REPO/tools/cutechess_report.py" --engine "$name" "$dir/games.pgn" | tee "$dir/report.txt"
