#!/usr/bin/env bash
# Move-generator speed: morvala-perft against Stockfish's own "go perft" on the start position
# (depth 6) and Kiwipete (depth 5). Both must count the known node totals; the table shows the
# seconds and nodes per second of each and MorVala's speed as a fraction of Stockfish's.
#
# usage: tools/perft_bench.sh
# environment: MORVALA_BUILD_DIR or MORVALA_PERFT_BIN (default build/morvala-perft),
#              STOCKFISH (default /usr/games/stockfish, installed with apt-get when missing),
#              PERFT_RUNS (default 3): each count runs that often, and the fastest run counts.
# Exit status 1 when a node count differs from the known one or a program fails.
set -u
export LC_ALL=C
source "$(dirname "$0")/common.sh"

STOCKFISH=${STOCKFISH:-/usr/games/stockfish}
RUNS=${PERFT_RUNS:-3}
[[ $RUNS =~ ^[1-9][0-9]*$ ]] || die "PERFT_RUNS must be a positive number"
require_binary "$MORVALA_PERFT_BIN"
if [ "$STOCKFISH" = /usr/games/stockfish ]; then
  install_missing /usr/games/stockfish=stockfish || die "cannot install stockfish"
fi
require_binary "$STOCKFISH"

KIWIPETE="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
# name | morvala-perft position argument | Stockfish position command | depth | known nodes
CASES=(
  "startpos|startpos|position startpos|6|119060324"
  "kiwipete|$KIWIPETE|position fen $KIWIPETE|5|193690690"
)

# Stockfish runs as a co-process so that its start-up (network loading) is not timed: each
# perft is timed from the "go perft" line to its "Nodes searched" line.
coproc SF { exec "$STOCKFISH" 2>&1; }
sf_in=${SF[1]}
sf_out=${SF[0]}
sf_pid=$SF_PID
trap 'kill "$sf_pid" 2>/dev/null' EXIT

# sf_wait PATTERN SECONDS: reads Stockfish's output up to a line matching PATTERN, which it
# leaves in sf_line; false on a timeout or the end of the output.
sf_wait() {
  local deadline=$((SECONDS + $2))
  while [ "$SECONDS" -lt "$deadline" ]; do
    IFS= read -r -t $((deadline - SECONDS + 1)) sf_line <&"$sf_out" || return 1
    [[ $sf_line =~ $1 ]] && return 0
  done
  return 1
}

# fastest BEST SECONDS: the smaller of the two times; BEST is empty before the first run.
fastest() {
  if [ -z "$1" ]; then echo "$2"; else calc "$2 < $1 ? $2 : $1"; fi
}

echo "uci" >&"$sf_in"
sf_wait '^uciok' 30 || die "stockfish did not answer uci"
echo "setoption name Threads value 1" >&"$sf_in"

failed=0
rows=()
for c in "${CASES[@]}"; do
  IFS='|' read -r name mv_pos sf_pos depth known <<<"$c"

  mv_secs="" sf_secs=""
  for ((run = 1; run <= RUNS; run++)); do
    mv_out=$("$MORVALA_PERFT_BIN" "$mv_pos" "$depth") || { echo "morvala-perft failed on $name" >&2; failed=1; }
    mv_nodes=$(sed -n 's/^nodes \([0-9]*\)$/\1/p' <<<"$mv_out")
    secs=$(sed -n 's/^time \([0-9.]*\) s, .*/\1/p' <<<"$mv_out")
    mv_nodes=${mv_nodes:-0}
    secs=${secs:-0}
    mv_secs=$(fastest "$mv_secs" "$secs")

    echo "$sf_pos" >&"$sf_in"
    echo "isready" >&"$sf_in"
    sf_wait '^readyok' 30 || die "stockfish did not answer isready"
    start=$(now_seconds)
    echo "go perft $depth" >&"$sf_in"
    sf_wait '^Nodes searched: [0-9]+' 600 || die "stockfish gave no perft total for $name"
    end=$(now_seconds)
    sf_nodes=${sf_line#Nodes searched: }
    secs=$(calc "$end - $start")
    sf_secs=$(fastest "$sf_secs" "$secs")
  done

  status=ok
  if [ "$mv_nodes" != "$known" ] || [ "$sf_nodes" != "$known" ]; then
    status="MISMATCH (expected $known)"
    failed=1
  fi
  mv_nps=$(calc "$mv_secs > 0 ? $mv_nodes / $mv_secs : 0")
  sf_nps=$(calc "$sf_secs > 0 ? $sf_nodes / $sf_secs : 0")
  ratio=$(calc "$sf_nps > 0 ? $mv_nps / $sf_nps : 0")
  rows+=("$(printf '%-9s %5s %11s %8.3f %12.0f %11s %8.3f %12.0f %7.3f  %s' \
    "$name" "$depth" "$mv_nodes" "$mv_secs" "$mv_nps" "$sf_nodes" "$sf_secs" "$sf_nps" "$ratio" "$status")")
done
echo "quit" >&"$sf_in"

printf '%-9s %5s %11s %8s %12s %11s %8s %12s %7s  %s\n' \
  position depth "mv nodes" "mv s" "mv nodes/s" "sf nodes" "sf s" "sf nodes/s" "mv/sf" check
for r in "${rows[@]}"; do echo "$r"; done
echo "(mv = $MORVALA_PERFT_BIN, sf = $STOCKFISH \"go perft\", one thread each, fastest of $RUNS runs)"
exit $failed
