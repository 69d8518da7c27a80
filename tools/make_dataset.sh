#!/usr/bin/env bash
# Makes the tuner's data: fast games of the strong style against itself under cutechess-cli from
# the balanced openings (each opening with either colour, in random order), then the quiet
# positions of those games, each labelled with its game's result (tools/dataset.cpp).
#
#   tools/make_dataset.sh [-g GAMES] [-t TC] [-j JOBS] [-s SEED] OUT
#
# OUT.pgn receives the games and OUT the data, one "FEN [result]" line per position (1.0 White
# won, 0.5 drawn, 0.0 Black won). Keep OUT outside the repository. Options:
#   -g GAMES  games to play (default 4000, an even number)
#   -t TC     cutechess time control (default 0/1+0.01: a second a game and 10 ms a move)
#   -j JOBS   games side by side (default 4)
#   -s SEED   cutechess's random seed for the opening order (default 1)
# The same seed, games and time control replay the same openings; the games themselves differ
# with the machine's timing, so a second run gives a data set of the same kind, not the same bytes.
set -u -o pipefail
source "$(dirname "$0")/common.sh"

games=4000 tc=0/1+0.01 jobs=4 seed=1
while getopts "g:t:j:s:" flag; do
  case $flag in
    g) games=$OPTARG ;;
    t) tc=$OPTARG ;;
    j) jobs=$OPTARG ;;
    s) seed=$OPTARG ;;
    *) die "usage: $0 [-g GAMES] [-t TC] [-j JOBS] [-s SEED] OUT" ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || die "name the data file to write"
out=$1
case $(cd "$(dirname "$out")" && pwd)/ in
  "$REPO"/*) die "the data belongs outside the repository ($REPO)" ;;
esac
require_binary "$MORVALA_BIN"
dataset_bin=${MORVALA_DATASET_BIN:-$MORVALA_BUILD_DIR/morvala-dataset}
require_binary "$dataset_bin"

cutechess=$(find_cutechess) || exit 1
openings=${MATCH_OPENINGS:-$REPO/../shared/openings.pgn}
[ -f "$openings" ] || openings=$REPO/tools/openings.pgn
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/a" "$work/b"   # working folders without a morvala.ini

# Step 1. The games. Clear wins and dead draws are adjudicated to save time; the results stay
# those the engine's own scores point to.
start=$(date +%s)
echo "playing $games games at $tc, $jobs at a time, openings from $openings"
"$cutechess" \
  -engine name=MorVala-a "cmd=$MORVALA_BIN" proto=xboard "dir=$work/a" option.Style=strong \
  -engine name=MorVala-b "cmd=$MORVALA_BIN" proto=xboard "dir=$work/b" option.Style=strong \
  -each tc="$tc" \
  -openings file="$openings" format=pgn order=random -repeat -srand "$seed" \
  -games 2 -rounds $((games / 2)) -concurrency "$jobs" -recover \
  -resign movecount=4 score=1000 -draw movenumber=40 movecount=10 score=8 \
  -pgnout "$out.pgn" >"$work/cutechess.log" 2>&1 || { tail -n 20 "$work/cutechess.log" >&2; die "cutechess-cli failed"; }
played=$(date +%s)
grep -E '^(Score of|Finished match)' "$work/cutechess.log" | tail -n 2

# Step 2. The quiet positions, labelled.
"$dataset_bin" "$out.pgn" >"$out" || die "morvala-dataset failed"
echo "$(wc -l <"$out") positions in $out; games $((played - start)) s, positions $(($(date +%s) - played)) s"
