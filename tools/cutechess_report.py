#!/usr/bin/env python3
"""Reads the games of a cutechess-cli match and prints one engine's wins, draws and losses, its
score, the Elo difference with its 95 % interval, and the losses on time of either side.

    tools/cutechess_report.py --engine NAME games.pgn

NAME is the engine's name in the PGN's White and Black tags. Exit status 0, or 2 when the file
holds no finished game of that engine.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from match_report import elo_interval, elo_text, outcome, read_pgn  # noqa: E402

TIME_LOSS = re.compile(r"loses on time|time forfeit", re.I)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", default="MorVala", help="the engine reported on")
    parser.add_argument("pgn")
    args = parser.parse_args()
    wins = draws = losses = 0
    own_time_losses = other_time_losses = 0
    opponents = set()
    for game in read_pgn(args.pgn):
        white, black = game.headers.get("White"), game.headers.get("Black")
        if args.engine not in (white, black) or game.result == "*":
            continue
        colour = "white" if white == args.engine else "black"
        opponents.add(black if colour == "white" else white)
        result = outcome(game.result, colour)
        if result == "win":
            wins += 1
        elif result == "draw":
            draws += 1
        else:
            losses += 1
        termination = game.headers.get("Termination", "") + " " + game.comment
        if TIME_LOSS.search(termination):
            if result == "loss":
                own_time_losses += 1
            else:
                other_time_losses += 1
    games = wins + draws + losses
    if games == 0:
        print("no finished game of %s in %s" % (args.engine, args.pgn))
        return 2
    score, diff, low, high = elo_interval(wins, draws, losses)
    print("%s against %s: %d games, +%d =%d -%d, score %.1f/%d (%.1f %%)"
          % (args.engine, ", ".join(sorted(opponents)), games, wins, draws, losses,
             wins + 0.5 * draws, games, 100.0 * score))
    print("Elo difference %s, 95 %% interval %s to %s" % (elo_text(diff), elo_text(low), elo_text(high)))
    print("losses on time: %s %d, opponent %d" % (args.engine, own_time_losses, other_time_losses))
    return 0


if __name__ == "__main__":
    sys.exit(main())
