#!/usr/bin/env python3
"""Writes tests/data/chess960_perft.txt: Chess960 move-tree counts from an independent engine.

Drives /usr/games/stockfish over UCI (UCI_Chess960 on, `position fen ...`, `go perft N`) for
  - each of the 960 starting arrays, numbered 0..959 in the usual way (518 is the normal array),
    at depths 2 and 4;
  - the positions a few random moves (seeded) lead to from some of the arrays, at depths 2 and 4;
  - a handful of hand-made positions with awkward castling, at depth 3 and at depth 5 or 6.
Each line of the table reads `DEPTH NODES FEN` (castling rights as rook files, HAha);
lines starting with '#' are comments. `morvala-perft --960 --table FILE` checks every line.

Usage: tools/make_960_perft.py [--engine PATH] [--out FILE] [--seed N]
"""

import argparse
import random
import subprocess
import sys

KNIGHT_PLACES = ["NN---", "N-N--", "N--N-", "N---N", "-NN--", "-N-N-", "-N--N", "--NN-", "--N-N", "---NN"]
FILES = "abcdefgh"

# Positions where castling is easy to get wrong: each with what it tries.
TRICKY = [
    # king already on its short destination (g1), rook on h1; long rook on b1
    ("1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1", 5),
    # the long rook already on its destination (d1, d8), another rook outside it on b1 and b8
    ("1r1rk2r/pppppppp/8/8/8/8/PPPPPPPP/1R1RK2R w HDhd - 0 1", 5),
    # rook beside the king on both wings (king b1 with rook a1, king g8 with rook h8)
    ("r5kr/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1", 5),
    # a bishop on each side's short path (f1, e8), rights of different files for each side
    ("rk2r3/ppp2ppp/b7/8/B7/8/PPP2PPP/1R2K2R w HBea - 0 1", 5),
    # a castling rook hides a queen's line onto the king's destination
    ("4k3/8/8/8/8/8/8/qRK4R w HB - 0 1", 6),
    ("1k6/8/8/8/8/8/8/r1RK3R w HC - 0 1", 6),
    # king and rook swap squares (king f1 to g1, rook g1 to f1), the other side long
    ("2r2kr1/pppppppp/8/8/8/8/PPPPPPPP/2R2KR1 w GCgc - 0 1", 5),
    # rights of different files: White's rooks on b1 and g1, Black's on a8 and h8
    ("r3k2r/pp1ppppp/8/2p5/8/8/PPPPPPPP/1R1K2R1 w GBha - 0 1", 5),
    # a sparse endgame with every right, deeper
    ("1r2k1r1/8/8/8/8/8/8/R3K2R w AHgb - 0 1", 6),
]


def StartingArray(n):
    """The back rank of Chess960 array n (0..959), White's pieces, a-file first."""
    rank = [None] * 8
    n, light = divmod(n, 4)
    rank[2 * light + 1] = "B"
    n, dark = divmod(n, 4)
    rank[2 * dark] = "B"
    n, queen = divmod(n, 6)
    empty = [i for i in range(8) if rank[i] is None]
    rank[empty[queen]] = "Q"
    empty = [i for i in range(8) if rank[i] is None]
    for i, c in zip(empty, KNIGHT_PLACES[n]):
        if c == "N":
            rank[i] = "N"
    empty = [i for i in range(8) if rank[i] is None]
    for i, c in zip(empty, "RKR"):
        rank[i] = c
    return "".join(rank)


def ArrayFen(n):
    """The FEN of array n with both sides' rights as rook files."""
    back = StartingArray(n)
    rooks = [FILES[i] for i, c in enumerate(back) if c == "R"]
    rights = rooks[1].upper() + rooks[0].upper() + rooks[1] + rooks[0]
    return "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w %s - 0 1" % (back.lower(), back, rights)


class Oracle:
    """The UCI engine that gives the counts."""

    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.Send("uci")
        self.ReadUntil("uciok")
        self.Send("setoption name UCI_Chess960 value true")
        self.Send("isready")
        self.ReadUntil("readyok")

    def Send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def ReadUntil(self, start):
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                sys.exit("the oracle ended")
            line = line.strip()
            lines.append(line)
            if line.startswith(start):
                return lines

    def Perft(self, fen, depth, moves=()):
        """The node count and the divide lines' moves of the position."""
        self.Send("position fen %s%s" % (fen, " moves " + " ".join(moves) if moves else ""))
        self.Send("go perft %d" % depth)
        lines = self.ReadUntil("Nodes searched")
        count = int(lines[-1].split(":")[1])
        divide = [l.split(":")[0] for l in lines if ":" in l and not l.startswith("Nodes") and not l.startswith("info")]
        return count, divide

    def Fen(self, fen, moves):
        """The FEN of the position after the moves, as the oracle writes it."""
        self.Send("position fen %s moves %s" % (fen, " ".join(moves)))
        self.Send("d")
        for line in self.ReadUntil("Checkers"):
            if line.startswith("Fen:"):
                return line[4:].strip()
        sys.exit("no FEN from the oracle")

    def Quit(self):
        self.Send("quit")
        self.process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", default="/usr/games/stockfish")
    parser.add_argument("--out", default="tests/data/chess960_perft.txt")
    parser.add_argument("--seed", type=int, default=960)
    args = parser.parse_args()
    if StartingArray(518) != "RNBQKBNR":
        sys.exit("the array numbering is wrong")
    oracle = Oracle(args.engine)
    rows = ["# Chess960 move-tree counts, from %s (tools/make_960_perft.py --seed %d)." % (args.engine, args.seed),
            "# DEPTH NODES FEN. The 960 starting arrays in their numbering, then positions after random",
            "# moves from some of them, then positions with awkward castling."]
    for n in range(960):
        fen = ArrayFen(n)
        rows.append("# array %d" % n)
        for depth in (2, 4):
            rows.append("%d %d %s" % (depth, oracle.Perft(fen, depth)[0], fen))
    chance = random.Random(args.seed)
    rows.append("# after random moves")
    for n in sorted(chance.sample(range(960), 40)):
        fen = ArrayFen(n)
        moves = []
        for _ in range(chance.randint(4, 12)):
            legal = oracle.Perft(fen, 1, moves)[1]
            if not legal:
                break
            moves.append(chance.choice(legal))
        after = oracle.Fen(fen, moves)
        rows.append("# array %d, %s" % (n, " ".join(moves)))
        for depth in (2, 4):
            rows.append("%d %d %s" % (depth, oracle.Perft(after, depth)[0], after))
    rows.append("# awkward castling")
    for fen, depth in TRICKY:
        for d in (3, depth):
            rows.append("%d %d %s" % (d, oracle.Perft(fen, d)[0], fen))
    oracle.Quit()
    with open(args.out, "w") as out:
        out.write("\n".join(rows) + "\n")
    print("%s: %d counts" % (args.out, sum(1 for r in rows if not r.startswith("#"))))


if __name__ == "__main__":
    main()
