#!/usr/bin/env python3
"""Makes a tactical test suite labelled by Stockfish: positions from MorVala's own games (the
strong style against itself, a few random moves among its good ones first and now and then a
weaker one, so that the games differ), kept where one move is
clearly better than every other (Stockfish's best line at least GAP centipawns above the second,
or a mate that the second line lacks) and is no recapture on the square the last move went to. Each kept position is written as an EPD line with a `bm`
operation (the move in fully qualified SAN, such as "Nf3xd4" or "e7e8=Q", which
`morvala-bench --epd` reads) and an id.

    tools/make_tactics.py [--games N] [--positions N] [--depth D] [--gap CP] [--seed S]
                          [--engine PATH] [--jobs J] > suite.epd

PATH is the MorVala that plays the games (default build/morvala of this checkout); J games are
played side by side, each process with its own two engines. The result depends only on the
arguments other than J, the engine's build and Stockfish's version: every game has random
numbers of its own from the seed, both engines search on a single thread with a fixed table
size and to fixed depths after a new game, and MorVala runs with fixed keys in a directory of
its own (no morvala.ini) without its book.
"""

import argparse
import multiprocessing
import os
import random
import subprocess
import sys
import tempfile

STOCKFISH = "/usr/games/stockfish"
MORVALA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "morvala")
MATE = 100000


class Engine:
    def __init__(self, path, options=(), cwd=None):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1, cwd=cwd)
        self.send("uci")
        self.read_until("uciok")
        for name, value in (("Threads", "1"), ("Hash", "32")) + tuple(options):
            self.send("setoption name %s value %s" % (name, value))

    def send(self, line):
        self.process.stdin.write(line + "\n")

    def read_until(self, word):
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("engine ended")
            line = line.strip()
            lines.append(line)
            if line.startswith(word):
                return lines

    def set_position(self, moves):
        self.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))

    def fen(self, moves):
        self.set_position(moves)
        self.send("d")
        for line in self.read_until("Checkers"):
            if line.startswith("Fen: "):
                return line[5:]
        raise RuntimeError("no FEN")

    def lines(self, moves, depth, multipv):
        """The first move and score (centipawns, mates as +-(MATE - plies)) of each of the best
        `multipv` lines at `depth`."""
        self.send("setoption name MultiPV value %d" % multipv)
        self.set_position(moves)
        self.send("go depth %d" % depth)
        best = {}
        for line in self.read_until("bestmove"):
            words = line.split()
            if words[0] != "info" or "multipv" not in words or "pv" not in words:
                continue
            if int(words[words.index("depth") + 1]) != depth:
                continue
            if "upperbound" in words or "lowerbound" in words:
                continue
            k = int(words[words.index("multipv") + 1])
            kind, value = words[words.index("score") + 1], int(words[words.index("score") + 2])
            score = value if kind == "cp" else (MATE - abs(value)) * (1 if value > 0 else -1)
            best[k] = (words[words.index("pv") + 1], score)
        return [best[k] for k in sorted(best)]


def san_of(fen, move):
    """The move (coordinates) in fully qualified SAN: the piece letter, the from-square, an x
    for a capture, the to-square and "=P" for a promotion; castling as O-O or O-O-O."""
    rows = fen.split()[0].split("/")
    board = {}
    for r, row in enumerate(rows):
        f = 0
        for c in row:
            if c.isdigit():
                f += int(c)
            else:
                board[(f, 7 - r)] = c
                f += 1
    source, target = move[:2], move[2:4]
    fs, rs = ord(source[0]) - 97, int(source[1]) - 1
    ft, rt = ord(target[0]) - 97, int(target[1]) - 1
    piece = board[(fs, rs)].upper()
    if piece == "K" and abs(ft - fs) == 2:
        return "O-O" if ft > fs else "O-O-O"
    capture = (ft, rt) in board or (piece == "P" and fs != ft)
    letter = "" if piece == "P" else piece
    promotion = "=" + move[4].upper() if len(move) > 4 else ""
    return letter + source + ("x" if capture else "") + target + promotion


def start_engines(engine_path):
    """Starts this process's two engines: MorVala, which plays, and Stockfish, which labels."""
    global PLAYER, LABELLER, HOME
    HOME = tempfile.TemporaryDirectory()
    PLAYER = Engine(engine_path, (("Style", "strong"), ("OwnBook", "false")), HOME.name)
    LABELLER = Engine(STOCKFISH)


def play_game(task):
    """Plays game `game` of MorVala against itself from the start position, with random numbers
    of its own from the seed and its number, and returns the positions of it that one move
    clearly wins, as (FEN fields, move in fully qualified SAN)."""
    args, game = task
    rng = random.Random(args.seed * 1000003 + game)
    PLAYER.send("ucinewgame")
    LABELLER.send("ucinewgame")
    moves = []
    found = []
    slipped = False
    for ply in range(160):
        # Random but sound moves for the first eight plies; after them MorVala's own, with
        # now and then a weaker one, after which the other side often has one good reply.
        choices = PLAYER.lines(moves, 6 if ply < 8 else 8, 4)
        if not choices:
            break
        top = choices[0][1]
        if ply < 8:
            move = rng.choice([m for m, s in choices if s >= top - 60])
        elif rng.random() < 0.15 and len(choices) > 1:
            move = rng.choice(choices[1:])[0]
        else:
            move = choices[0][0]
        if ply >= 12 and (slipped or ply % 4 == 0):
            two = LABELLER.lines(moves, args.depth, 2)
            if len(two) == 2:
                (m1, s1), (_, s2) = two
                mate_only = s1 > MATE - 200 and s2 < MATE - 200
                recapture = bool(moves) and m1[2:4] == moves[-1][2:4]
                if ((s1 - s2 >= args.gap or mate_only) and -200 <= s1 and (s1 <= 1000 or mate_only)
                        and not recapture):
                    fen = LABELLER.fen(moves)
                    found.append((" ".join(fen.split()[:4]), san_of(fen, m1)))
        slipped = move != choices[0][0]
        moves.append(move)
        if abs(top) >= MATE - 2 or abs(top) > 1500:
            break
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--games", type=int, default=60)
    parser.add_argument("--positions", type=int, default=200)
    parser.add_argument("--depth", type=int, default=14, help="depth of the labelling search")
    parser.add_argument("--gap", type=int, default=150)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--engine", default=MORVALA, help="the MorVala that plays the games")
    parser.add_argument("--jobs", type=int, default=1, help="games played side by side")
    args = parser.parse_args()
    os.environ["MORVALA_KEY_SEED"] = "0"  # the same keys, so the same searches, on every run
    engine_path = os.path.abspath(args.engine)
    seen = set()
    with multiprocessing.Pool(max(1, args.jobs), start_engines, (engine_path,)) as pool:
        # The games come back in their order, so the suite does not depend on the jobs.
        for found in pool.imap(play_game, [(args, game) for game in range(args.games)]):
            for fen, move in found:
                if len(seen) < args.positions and fen not in seen:
                    seen.add(fen)
                    print('%s bm %s; id "mv%03d";' % (fen, move, len(seen)))
                    sys.stdout.flush()
            if len(seen) >= args.positions:
                break
        pool.terminate()  # the games still in play; their engines end at the end of their input
    return 0 if seen else 1


if __name__ == "__main__":
    sys.exit(main())
