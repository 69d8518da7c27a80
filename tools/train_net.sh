#!/usr/bin/env bash
# Makes a network of the strong style from start to end: the data from the engine's own games,
# the training, and an SPRT of the new network against the one in use; then prints the record
# for doc/strength.md.
#
#   tools/train_net.sh [-p POSITIONS] [-H HOURS] [-N NODES] [-D EVAL] [-e EPOCHS] [-l LAMBDA]
#                      [-t THREADS] [-s SEED] [-d DATA] [-a MORE] [-g GAMES] [-j JOBS] [-o DIR]
#
#   -p POSITIONS  records the data file must hold before training (default 5000000); while it
#                 holds fewer, morvala-datagen adds games for HOURS at a time
#   -H HOURS      the hours of each data run (default 1)
#   -N NODES      the nodes of each move searched in the data games (default 5000)
#   -D EVAL       what the data games evaluate with: `network` (the embedded network, default),
#                 `hand` (the hand-written evaluation) or the path of a network file
#   -e EPOCHS     training epochs (default 20)
#   -l LAMBDA     the share of the search score in the training target, the rest the game's
#                 result (default 1.0: the search scores alone)
#   -t THREADS    threads of the data runs and of the training (default 4)
#   -s SEED       the training's seed; a data run's seed is SEED plus the records already there,
#                 so that games added later differ from the ones before (default 1)
#   -d DATA       the data file (default ~/.cache/morvala/gen1.mvd, outside the repository, reused
#                 as long as it is there)
#   -a MORE       another data file the training reads as well, as it is (an earlier
#                 generation's games); may be given more than once
#   -g GAMES      the most games of the SPRT (default 1000)
#   -j JOBS       games of the SPRT side by side (default 4)
#   -o DIR        where the network goes (default ~/.cache/morvala/nets)
#
# morvala-datagen (of the build) plays the engine against itself and appends one 32-byte record
# per position (tools/nnue_data.h): morvala-datagen --threads N --nodes N --hours H --seed S
# --out FILE [--no-nnue | --eval-file NET]. The embedded network is a second generation. The
# first came from games of the hand-written evaluation, `tools/train_net.sh -D hand -p 2600000`
# (nn-28c134c871a4); the second from 4 million positions of that network's games together
# with the first one's data: `tools/train_net.sh -D FIRST -d ~/.cache/morvala/gen2.mvd
# -a ~/.cache/morvala/gen1.mvd -p 4000000`, FIRST the first network's file (nn-a70abebefb1d).
# The new network is named nn-<the first 12 hex digits of its SHA-256>.nnue; the
# SPRT plays the engine with EvalFile set to it (UCI) against the same build with the network it
# embeds (xboard, Style strong). To make the new network the default, put it in src/strong/nets/
# in place of the old one and re-pin tools/signature.txt.
set -u -o pipefail
source "$(dirname "$0")/common.sh"

positions=5000000 hours=1 nodes=5000 dataEval=network epochs=20 lambda=1.0 threads=4 seed=1 games=1000 jobs=4
data=$HOME/.cache/morvala/gen1.mvd out=$HOME/.cache/morvala/nets more=()
while getopts "p:H:N:D:e:l:t:s:d:a:g:j:o:" flag; do
  case $flag in
    p) positions=$OPTARG ;;
    H) hours=$OPTARG ;;
    N) nodes=$OPTARG ;;
    D) dataEval=$OPTARG ;;
    e) epochs=$OPTARG ;;
    l) lambda=$OPTARG ;;
    t) threads=$OPTARG ;;
    s) seed=$OPTARG ;;
    d) data=$OPTARG ;;
    a) [ -f "$OPTARG" ] || die "-a: no data file $OPTARG"; more+=("$OPTARG") ;;
    g) games=$OPTARG ;;
    j) jobs=$OPTARG ;;
    o) out=$OPTARG ;;
    *) die "usage: $0 [-p POSITIONS] [-H HOURS] [-N NODES] [-D EVAL] [-e EPOCHS] [-l LAMBDA] [-t THREADS] [-s SEED] [-d DATA] [-a MORE] [-g GAMES] [-j JOBS] [-o DIR]" ;;
  esac
done
datagen=$MORVALA_BUILD_DIR/morvala-datagen
train=$MORVALA_BUILD_DIR/morvala-train
require_binary "$MORVALA_BIN"
require_binary "$train"
mkdir -p "$(dirname "$data")" "$out"
case $dataEval in
  network) evalArgs=() ;;
  hand) evalArgs=(--no-nnue) ;;
  *) [ -f "$dataEval" ] || die "-D: no network file $dataEval"; evalArgs=(--eval-file "$dataEval") ;;
esac

# Step 1. The data: games are added until the file holds enough records.
records() { echo $(( $(stat -c %s "$1" 2>/dev/null || echo 0) / 32 )); }
while [ "$(records "$data")" -lt "$positions" ]; do
  require_binary "$datagen"
  have=$(records "$data")
  echo "data: $have of $positions positions in $data; $hours h more of games at $nodes nodes a move"
  "$datagen" --threads "$threads" --nodes "$nodes" --hours "$hours" --seed $((seed + have)) --out "$data" "${evalArgs[@]}" ||
    die "morvala-datagen failed"
  [ "$(records "$data")" -gt "$have" ] || die "morvala-datagen added no positions"
done
echo "data: $(records "$data") positions in $data"

# Step 2. The training (each position also seen mirrored from the a-file to the h-file), then the
# network named after its hash.
log=$out/train-$(date +%Y%m%d-%H%M%S).log
"$train" "$data" "${more[@]}" --mirror --epochs "$epochs" --lambda "$lambda" --threads "$threads" --seed "$seed" --out "$out/network.nnue" | tee "$log" ||
  die "morvala-train failed"
hash=$(sha256sum "$out/network.nnue" | cut -c1-12)
net=$out/nn-$hash.nnue
mv "$out/network.nnue" "$net"
echo "network: $net"

# Step 3. The SPRT of the new network against the one the build embeds.
load=$(cut -d' ' -f1-3 /proc/loadavg)
match=$("$REPO/tools/cutechess_match.sh" -u -s -t 10+0.1 -n "$games" -j "$jobs" -o "EvalFile=$net" -o "Use NNUE=true" \
  -O Style=strong "morvala:$MORVALA_BIN") || die "the match failed"
echo "$match"

# Step 4. The record.
echo
echo "## Strong style: network nn-$hash.nnue"
echo
echo "$(date +%Y-%m-%d). Data: $(records "$data") positions of $data (games at $nodes nodes a move)."
for file in "${more[@]}"; do echo "Also trained on: $(records "$file") positions of $file."; done
echo "Training: $(head -n 1 "$log")"
echo "Last epoch: $(grep '^epoch' "$log" | tail -n 1)"
echo "SPRT at 10+0.1 against the embedded network, $jobs games at a time, load average $load at the start:"
echo "$match" | grep -E '^(Score of|Elo difference|SPRT)'
