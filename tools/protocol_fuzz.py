#!/usr/bin/env python3
"""Protocol fuzzer: runs the engine many times, each time on a seeded random mixture of valid and
invalid input in one of its two protocols (xboard or UCI), and reports every run in which the
engine crashed, hung, or played an illegal move.

A run starts the engine in a fresh work directory that may hold a bad settings file morvala.ini
and bad opening books (garbage, truncated, unsorted, a FIFO, a directory), and then mixes: the
protocol's commands with good and bad arguments, commands sent during a search, lines up to and
beyond the 65536-character limit, refused FENs, numbers that are huge, negative or no numbers at
all, long games and analysis. The searches are small (a few plies, a fraction of a second).

Checked in every run:
- the process never ends by a signal or with a failure status, never ends unasked, and writes
  no sanitizer report on standard error;
- outside a search, `isready` (UCI) gets `readyok` and `ping N` (xboard) gets `pong N` within
  --timeout seconds, and so does a search ended by `stop` (UCI) or by `?`, `force` or `exit`
  (xboard), during an analysis as well;
- a search with a small limit (depth, nodes, move time, a clock of a few seconds, or a limit
  whose number cannot be read) ends by itself, and every `go` (UCI) gets its `bestmove`;
- every move the engine plays, suggests (`ponder`, `Hint:`, book lists) or shows in a UCI `pv`
  is legal in the position the fuzzer tracks with its own move generator; `bestmove (none)` comes
  exactly when there is no legal move; a searchmoves list is obeyed;
- moves the fuzzer sends are refused exactly when they are illegal, `undo` takes back the plies
  it asks for, and `memory N` chooses the table size the documentation gives.

On a failure the run's exact input goes to a directory under --out (input.txt as the bytes sent,
timed.txt with the second of each line, session.log with the engine's output, and work/, the work
directory's files); its path is printed. The last line is a summary such as
"fuzz: 2000 runs, 0 failures"; the exit status is 1 when a run failed, 2 for bad arguments.

The engine runs with MORVALA_KEY_SEED fixed per run and MORVALA_DEFAULT_BOOK empty, so that a
seed and run number repeat the same input (the timing of the replies aside): --seed S --start K
--runs 1 runs run K of seed S again. --replay DIR feeds a saved input to the engine again with its
timing and prints what the engine writes.
"""

import argparse
import collections
import os
import queue
import random
import re
import resource
import select
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback
from concurrent.futures import ProcessPoolExecutor

# ---------------------------------------------------------------------------------------------
# The position model: a 0x88 board (square = 16 * rank + file, rank 0 being the first rank), so
# that a step leaves the board exactly when `square & 0x88` is set. Pieces are FEN letters,
# "." an empty square. A move is (from, to, promotion letter or "").

FILES = "abcdefgh"
START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
KNIGHT_STEPS = (33, 31, 18, 14, -33, -31, -18, -14)
KING_STEPS = (1, -1, 16, -16, 17, 15, -17, -15)
BISHOP_STEPS = (17, 15, -17, -15)
ROOK_STEPS = (1, -1, 16, -16)
SLIDES = {"B": BISHOP_STEPS, "R": ROOK_STEPS, "Q": BISHOP_STEPS + ROOK_STEPS}
# The castling rights each square takes away when a piece leaves or reaches it.
CASTLING_SQUARES = {0x04: "KQ", 0x07: "K", 0x00: "Q", 0x74: "kq", 0x77: "k", 0x70: "q"}


class Position:
    """A position: the board, the side to move, the castling rights (a subset of "KQkq"), the
    en-passant square (or None) and the move counters."""

    __slots__ = ("board", "white", "castling", "ep", "halfmove", "fullmove")

    def __init__(self, board, white, castling, ep, halfmove=0, fullmove=1):
        self.board = board
        self.white = white
        self.castling = castling
        self.ep = ep
        self.halfmove = halfmove
        self.fullmove = fullmove


def square_name(square):
    """The name of a 0x88 square: 0x14 is "e2"."""
    return FILES[square & 7] + str((square >> 4) + 1)


def parse_square(text):
    """The 0x88 square of a name such as "e2", or None."""
    if len(text) != 2 or text[0] not in FILES or text[1] not in "12345678":
        return None
    return (int(text[1]) - 1) * 16 + FILES.index(text[0])


def is_own(piece, white):
    """True when `piece` (a FEN letter) belongs to the side `white` says."""
    return piece != "." and piece.isupper() == white


def king_square(board, white):
    """The square of a side's king, or None."""
    king = "K" if white else "k"
    for square in range(128):
        if not square & 0x88 and board[square] == king:
            return square
    return None


def is_attacked(board, square, by_white):
    """True when a piece of the side `by_white` attacks `square`."""
    pawn, knight, king = ("P", "N", "K") if by_white else ("p", "n", "k")
    for step in (-15, -17) if by_white else (15, 17):
        at = square + step
        if not at & 0x88 and board[at] == pawn:
            return True
    for steps, piece in ((KNIGHT_STEPS, knight), (KING_STEPS, king)):
        for step in steps:
            at = square + step
            if not at & 0x88 and board[at] == piece:
                return True
    for steps, movers in ((BISHOP_STEPS, "BQ"), (ROOK_STEPS, "RQ")):
        if not by_white:
            movers = movers.lower()
        for step in steps:
            at = square + step
            while not at & 0x88:
                if board[at] != ".":
                    if board[at] in movers:
                        return True
                    break
                at += step
    return False


def parse_fen(text):
    """The position of a FEN of four to six fields; raises ValueError with the reason for a FEN
    that is no legal chess position."""
    fields = text.split()
    if not 4 <= len(fields) <= 6:
        raise ValueError("wrong number of fields")
    rows = fields[0].split("/")
    if len(rows) != 8:
        raise ValueError("not eight ranks")
    board = ["."] * 128
    for index, row in enumerate(rows):
        rank, file = 7 - index, 0
        for c in row:
            if c in "12345678":
                file += int(c)
            elif c in "PNBRQKpnbrqk":
                if file > 7:
                    raise ValueError("rank too long")
                board[rank * 16 + file] = c
                file += 1
            else:
                raise ValueError("bad piece letter")
        if file != 8:
            raise ValueError("a rank that does not make eight squares")
    if fields[1] not in ("w", "b"):
        raise ValueError("bad side to move")
    white = fields[1] == "w"
    for king in "Kk":
        if board.count(king) != 1:
            raise ValueError("no king or two kings")
    for square in list(range(0, 8)) + list(range(0x70, 0x78)):
        if board[square] in "Pp":
            raise ValueError("a pawn on the first or last rank")
    if is_attacked(board, king_square(board, not white), white):
        raise ValueError("the side not to move is in check")
    castling = "" if fields[2] == "-" else fields[2]
    homes = {"K": (0x04, "K", 0x07, "R"), "Q": (0x04, "K", 0x00, "R"),
             "k": (0x74, "k", 0x77, "r"), "q": (0x74, "k", 0x70, "r")}
    for right in castling:
        if right not in homes or castling.count(right) > 1:
            raise ValueError("bad castling field")
        king_at, king, rook_at, rook = homes[right]
        if board[king_at] != king or board[rook_at] != rook:
            raise ValueError("a castling right without its king or rook at home")
    ep = None
    if fields[3] != "-":
        ep = parse_square(fields[3])
        if ep is None or (ep >> 4) != (5 if white else 2):
            raise ValueError("an impossible en-passant square")
        pawn_at, behind = (ep - 16, ep + 16) if white else (ep + 16, ep - 16)
        if board[pawn_at] != ("p" if white else "P") or board[ep] != "." or board[behind] != ".":
            raise ValueError("an impossible en-passant square")
    counters = [int(f) for f in fields[4:6] if f.isdigit()]
    if len(counters) != len(fields[4:6]):
        raise ValueError("bad move counters")
    halfmove = counters[0] if counters else 0
    fullmove = counters[1] if len(counters) > 1 else 1
    return Position(board, white, "".join(r for r in "KQkq" if r in castling), ep, halfmove, fullmove)


def to_fen(position):
    """The FEN of a position."""
    rows = []
    for rank in range(7, -1, -1):
        row, empty = "", 0
        for file in range(8):
            piece = position.board[rank * 16 + file]
            if piece == ".":
                empty += 1
                continue
            if empty:
                row += str(empty)
                empty = 0
            row += piece
        rows.append(row + (str(empty) if empty else ""))
    return "%s %s %s %s %d %d" % ("/".join(rows), "w" if position.white else "b", position.castling or "-",
                                  square_name(position.ep) if position.ep is not None else "-",
                                  position.halfmove, position.fullmove)


def pseudo_moves(position):
    """The moves of the side to move by the pieces' rules, before the test that the own king is
    safe; castling is tested in full here."""
    board, white, moves = position.board, position.white, []
    forward, start_rank, last_rank = (16, 1, 7) if white else (-16, 6, 0)
    for square in range(128):
        if square & 0x88 or not is_own(board[square], white):
            continue
        kind = board[square].upper()
        if kind == "P":
            targets = []
            to = square + forward
            if not to & 0x88 and board[to] == ".":
                targets.append(to)
                if square >> 4 == start_rank and board[to + forward] == ".":
                    targets.append(to + forward)
            for to in (square + forward - 1, square + forward + 1):
                if not to & 0x88 and (to == position.ep or (board[to] != "." and not is_own(board[to], white))):
                    targets.append(to)
            for to in targets:
                if to >> 4 == last_rank:
                    moves.extend((square, to, p) for p in "qrbn")
                else:
                    moves.append((square, to, ""))
        elif kind in "NK":
            for step in KNIGHT_STEPS if kind == "N" else KING_STEPS:
                to = square + step
                if not to & 0x88 and not is_own(board[to], white):
                    moves.append((square, to, ""))
        else:
            for step in SLIDES[kind]:
                to = square + step
                while not to & 0x88 and not is_own(board[to], white):
                    moves.append((square, to, ""))
                    if board[to] != ".":
                        break
                    to += step
    home = 0x04 if white else 0x74
    wings = (("K" if white else "k", 3, (1, 2), (0, 1, 2)), ("Q" if white else "q", -4, (-1, -2, -3), (0, -1, -2)))
    for right, rook_step, empty, safe in wings:
        if right not in position.castling or board[home] != ("K" if white else "k"):
            continue
        if board[home + rook_step] != ("R" if white else "r"):
            continue
        if any(board[home + s] != "." for s in empty):
            continue
        if any(is_attacked(board, home + s, not white) for s in safe):
            continue
        moves.append((home, home + 2 * (1 if rook_step > 0 else -1), ""))
    return moves


def make_move(position, move):
    """The position after a move (legal or not by the pieces' rules); the old one stays."""
    start, to, promotion = move
    board = list(position.board)
    piece = board[start]
    white = position.white
    capture = board[to] != "."
    if piece in "Pp" and to == position.ep:
        board[to - 16 if white else to + 16] = "."
        capture = True
    if piece in "Kk" and abs(to - start) == 2:
        rook_from, rook_to = (start + 3, start + 1) if to > start else (start - 4, start - 1)
        board[rook_to], board[rook_from] = board[rook_from], "."
    board[to] = (promotion.upper() if white else promotion) if promotion else piece
    board[start] = "."
    castling = position.castling
    for square in (start, to):
        for right in CASTLING_SQUARES.get(square, ""):
            castling = castling.replace(right, "")
    ep = None
    if piece in "Pp" and abs(to - start) == 32:
        ep = (start + to) // 2
    halfmove = 0 if capture or piece in "Pp" else position.halfmove + 1
    return Position(board, not white, castling, ep, halfmove, position.fullmove + (0 if white else 1))


def legal_moves(position):
    """The legal moves of the side to move."""
    legal = []
    for move in pseudo_moves(position):
        after = make_move(position, move)
        if not is_attacked(after.board, king_square(after.board, position.white), not position.white):
            legal.append(move)
    return legal


def move_text(move):
    """The coordinates of a move, as both protocols write them: "e2e4", "e7e8q", "e1g1"."""
    return square_name(move[0]) + square_name(move[1]) + move[2]


def legal_texts(position):
    """The coordinates of every legal move of the position, as a dict to the moves."""
    return {move_text(m): m for m in legal_moves(position)}


def perft(position, depth):
    """The number of leaves of the legal move tree below a position."""
    if depth == 0:
        return 1
    moves = legal_moves(position)
    if depth == 1:
        return len(moves)
    return sum(perft(make_move(position, m), depth - 1) for m in moves)


def mirror(position):
    """The colour-flipped mirror of a position: ranks reversed, colours and side to move swapped."""
    board = ["."] * 128
    for square in range(128):
        if not square & 0x88:
            board[square ^ 0x70] = position.board[square].swapcase()
    ep = position.ep ^ 0x70 if position.ep is not None else None
    castling = "".join(r for r in "KQkq" if r.swapcase() in position.castling)
    return Position(board, not position.white, castling, ep, position.halfmove, position.fullmove)


def random_walk(position, rng, plies):
    """The position after up to `plies` random legal moves (fewer when the game ends) and the
    moves played."""
    moves = []
    for _ in range(plies):
        legal = legal_moves(position)
        if not legal:
            break
        move = rng.choice(legal)
        moves.append(move_text(move))
        position = make_move(position, move)
    return position, moves


# ---------------------------------------------------------------------------------------------
# Inputs: positions, numbers, lines and files, good and bad.

# Legal positions to start from: the standard perft positions, castling, en-passant and
# promotion cases, a mate, a stalemate and endgames.
POSITIONS = [
    START_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "8/8/8/KPp4r/8/8/8/7k w - c6 0 2",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
    "8/8/8/8/8/8/6k1/4K2R w K - 0 1",
    "8/P7/8/8/8/8/6kp/K7 b - - 0 1",
    "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "8/8/4k3/8/8/4K3/4P3/8 w - - 0 1",
    "8/8/8/8/8/2k5/8/K7 w - - 0 1",
    "4k3/8/8/8/8/8/8/4KN2 w - - 0 1",
    "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
]

# FENs the engine must refuse, with the rule each one breaks.
BAD_FENS = [
    ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", "three fields"),
    ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 7", "seven fields"),
    ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "one field"),
    ("rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "a bad piece letter"),
    ("rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "a rank of nine squares"),
    ("rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "a rank of seven squares"),
    ("rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "nine ranks"),
    ("rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", "no black king"),
    ("rnbqkbnr/pppppppp/8/8/8/3K4/PPPPPPPP/RNBQKBNR w kq - 0 1", "two white kings"),
    ("4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1", "the side not to move in check"),
    ("4k3/8/8/8/8/8/8/4K3 w K - 0 1", "a castling right without its rook"),
    ("4k3/8/8/8/8/8/8/R3K2R w Kk - 0 1", "a black castling right without its king at home"),
    ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1", "an en-passant square on the wrong rank"),
    ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq d6 0 1", "an en-passant square without its pawn"),
    ("P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "a pawn on the last rank"),
    ("4k3/8/8/8/8/8/8/p3K3 w - - 0 1", "a pawn on the first rank"),
    ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "a bad side to move"),
    ("", "an empty FEN"),
    ("zz", "no FEN at all"),
]

# Numbers that no command should choke on: beyond 32 and 64 bits, negative, and no numbers.
EXTREME_NUMBERS = [
    "0", "-1", "-7", "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
    "4294967360", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
    "-9223372036854775809", "18446744073709551616", "99999999999999999999999999999999",
    "-99999999999999999999999999999999", "1e9", "0x7fffffff", "+5", "-0", "00000000000000000000000007",
]
BAD_NUMBERS = ["x", "abc", "-", "+", "1.5", "5x", "NaN", "inf", "--3", "\xe9"]

# The book format: a key, a move, a weight and a learn value, big-endian; the start position's
# key and the key after 1. e4.
BOOK_ENTRY = struct.Struct(">QHHI")
START_KEY = 0x463B96181691FC9C
AFTER_E4_KEY = 0x823C9B50FD114196
BOOK_KINDS = ["good", "garbage", "truncated", "empty", "unsorted", "badmove", "fifo", "directory", "missing",
              "devnull", "longname"]


def extreme_number(rng):
    """A number that is huge, negative or no number at all."""
    return rng.choice(EXTREME_NUMBERS + BAD_NUMBERS)


def junk_word(rng, length=None):
    """A word that is no command and no move in either protocol: it starts with "z", which no
    command word starts with, and which the xboard loop never reads as (the start of) a move."""
    length = length or rng.randint(1, 12)
    alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+=/\\:;,'\"()[]{}<>|#%&*^~`$"
    return "z" + "".join(rng.choice(alphabet) for _ in range(length))


def junk_line(rng):
    """A line the engine cannot use: unknown words, control characters, bytes beyond ASCII, a
    blank line."""
    kind = rng.randrange(6)
    if kind == 0:
        return " ".join(junk_word(rng) for _ in range(rng.randint(1, 6)))
    if kind == 1:
        return junk_word(rng) + "".join(chr(rng.choice([0, 1, 7, 8, 9, 11, 12, 13, 27, 127])) for _ in range(4))
    if kind == 2:
        return junk_word(rng) + "".join(chr(rng.randint(128, 255)) for _ in range(rng.randint(1, 20)))
    if kind == 3:
        return rng.choice(["", " ", "\t", "   \t  "])
    if kind == 4:
        return "z" + "\x00" + junk_word(rng)
    return "\t  " + junk_word(rng) + "\t"


def padded(text, length):
    """`text` followed by blanks to `length` characters."""
    return text + " " * max(0, length - len(text))


def long_length(rng):
    """A line length at, around or far beyond the 65536-character limit."""
    return rng.choice([65535, 65536, 65536, 65537, 65537, 66000, 70000, 100000, 131075, 131077, 200000,
                       rng.randint(1000, 65536), rng.randint(65537, 140000)])


def long_junk_line(rng):
    """A line of unknown words of about a limit's length."""
    length = long_length(rng)
    if rng.random() < 0.5:
        return (junk_word(rng, 8) + " ") * (length // 10) + "z" * (length % 10)
    return "z" * length


def valid_position(rng):
    """A legal position: one of POSITIONS, perhaps its mirror, after up to 30 random moves."""
    position = parse_fen(rng.choice(POSITIONS))
    if rng.random() < 0.3:
        position = mirror(position)
    return random_walk(position, rng, rng.choice([0, 0, rng.randint(1, 30)]))[0]


def bad_fen(rng, position):
    """A FEN that is refused: one of BAD_FENS or a position's FEN broken in one place."""
    if position is None or rng.random() < 0.5:
        return rng.choice(BAD_FENS)[0]
    fields = to_fen(position).split()
    kind = rng.randrange(4)
    if kind == 0:
        fields = fields[:rng.choice([1, 2, 3])] if rng.random() < 0.6 else fields + ["0"]
    elif kind == 1:
        pieces = [i for i, c in enumerate(fields[0]) if c.isalpha()]
        at = rng.choice(pieces)
        fields[0] = fields[0][:at] + rng.choice("xXzZ*?") + fields[0][at + 1:]
    elif kind == 2:
        rows = fields[0].split("/")
        row = rng.randrange(8)
        rows[row] += rng.choice(["1", "P", "p", "n"])
        fields[0] = "/".join(rows)
    else:
        fields[0] = fields[0].replace(rng.choice("Kk"), "1", 1)
    fen = " ".join(fields)
    try:
        parse_fen(fen)
    except ValueError:
        return fen
    return rng.choice(BAD_FENS)[0]


def book_bytes(rng, kind):
    """The contents of a book file of one of the kinds that are files."""

    def entry(key, move_from, move_to, weight, promotion=0):
        code = (parse_square(move_to) & 7) | (parse_square(move_to) >> 4) << 3
        code |= (parse_square(move_from) & 7) << 6 | (parse_square(move_from) >> 4) << 9 | promotion << 12
        return key, code, weight, 0

    # Moves of the start position and after 1. e4: legal ones, one not legal there (left out by
    # the engine), castling written as the king taking its rook (not legal there either).
    entries = [entry(START_KEY, "e2", "e4", rng.randint(0, 9)), entry(START_KEY, "d2", "d4", rng.randint(1, 9)),
               entry(START_KEY, "g1", "f3", rng.randint(0, 3)), entry(START_KEY, "e2", "e5", 5),
               entry(START_KEY, "e1", "h1", 2), entry(AFTER_E4_KEY, "e7", "e5", rng.randint(1, 9)),
               entry(AFTER_E4_KEY, "c7", "c5", rng.randint(0, 9)), entry(AFTER_E4_KEY, "b8", "b5", 4)]
    entries += [(rng.getrandbits(64), rng.getrandbits(12), rng.randint(0, 65535), 0) for _ in range(rng.randint(0, 40))]
    entries.sort(key=lambda e: e[0])
    data = b"".join(BOOK_ENTRY.pack(*e) for e in entries)
    if kind == "garbage":
        return bytes(rng.getrandbits(8) for _ in range(rng.choice([16, 160, rng.randint(1, 5000)])))
    if kind == "truncated":
        return data[:rng.randint(1, len(data) - 1)] if len(data) % 16 == 0 else data
    if kind == "empty":
        return b""
    if kind == "unsorted":
        return b"".join(BOOK_ENTRY.pack(*e) for e in reversed(entries))
    if kind == "badmove":
        key, code, weight, learn = entries[len(entries) // 2]
        bad = BOOK_ENTRY.pack(key, code | rng.choice([5, 6, 7]) << 12 | 0x8000, weight, learn)
        return data[:len(entries) // 2 * 16] + bad + data[len(entries) // 2 * 16 + 16:]
    return data


def make_book(rng, kind, work_dir, name):
    """Puts a book of the given kind into the work directory (as a file, a FIFO or a directory,
    or nothing for a missing book) and returns the name to give the engine."""
    path = os.path.join(work_dir, name)
    if kind == "fifo":
        os.mkfifo(path)
    elif kind == "directory":
        os.mkdir(path)
    elif kind == "devnull":
        return "/dev/null"
    elif kind == "longname":
        return "d/" * rng.randint(100, 3000) + name
    elif kind != "missing":
        with open(path, "wb") as f:
            f.write(book_bytes(rng, kind))
    return name


SETTINGS_KEYS = {
    "pawn_value": (0, 400), "knight_value": (0, 1000), "bishop_value": (0, 1000), "rook_value": (0, 1500),
    "queen_value": (0, 3000), "king_value": (0, 5000), "pawn_value_endgame": (0, 400),
    "knight_value_endgame": (0, 1000), "bishop_value_endgame": (0, 1000), "rook_value_endgame": (0, 1500),
    "queen_value_endgame": (0, 3000), "king_value_endgame": (0, 5000), "castling_incentive": (-300, 300),
    "use_resign": (0, 1), "resign_score": (1, 200), "resign_count": (0, 5), "use_draw_offer": (0, 1),
    "use_insuf_draw": (0, 1), "use_bookthinker": (0, 1), "strong_threads": (1, 3), "time_adjust": (-200, 200),
    "use_hashsize": (3, 164), "Use_New": (0, 1), "Use_Big1": (0, 1), "Use_BigAll": (0, 1), "Use_Deep": (0, 1),
    "Use_Old": (0, 1), "show_hash_stats": (0, 1), "show_material_dif": (0, 1), "use_book": (0, 1),
    "strong_play": (0, 1),
}
HASH_SIZE_ROWS = (3, 6, 12, 22, 32, 82, 164)
SETTINGS_KINDS = ["none"] * 8 + ["good"] * 5 + ["extreme"] * 3 + ["garbage"] * 2 + ["long", "binary", "fifo",
                                                                                  "directory", "loop", "truncated"]


def settings_value(rng, key, extreme):
    """A value for a settings key: within its range, or with `extreme` perhaps any number or none."""
    if key == "use_hashsize" and not extreme:
        return str(rng.choice(HASH_SIZE_ROWS + (5, 100)))
    if key == "strong_threads" and extreme:  # a huge count would start 64 threads in every run
        return rng.choice(["0", "-5", "abc", "2"])
    if extreme and rng.random() < 0.5:
        return extreme_number(rng)
    low, high = SETTINGS_KEYS[key]
    return str(rng.randint(low, high))


def write_settings(rng, work_dir, books):
    """Writes morvala.ini of a random kind into the work directory and returns its kind and
    whether it fixes the table size (None when the fuzzer cannot tell)."""
    path = os.path.join(work_dir, "morvala.ini")
    kind = rng.choice(SETTINGS_KINDS)
    if kind == "none":
        return kind, False
    if kind == "fifo":
        os.mkfifo(path)
        return kind, None
    if kind == "directory":
        os.mkdir(path)
        return kind, None
    if kind == "loop":
        os.symlink("morvala.ini", path)
        return kind, None
    if kind == "binary":
        data = bytes(rng.getrandbits(8) for _ in range(rng.randint(1, 3000)))
        with open(path, "wb") as f:
            f.write(data)
        return kind, None
    lines = ["MorVala settings written by the protocol fuzzer"]
    fixed = False
    for key in rng.sample(sorted(SETTINGS_KEYS), rng.randint(1, 8)):
        value = settings_value(rng, key, kind != "good")
        if key == "use_resign" and rng.random() < 0.7:
            value = "0"
        end = rng.choice(["", "   a comment", "\r"])
        if key == "use_hashsize":  # a size it refuses may still fix the default size
            fixed = True if value in map(str, HASH_SIZE_ROWS) and end != "\r" else None
        separator = rng.choice([" ", "  ", "\t", "\n"]) if kind != "good" else " "
        lines.append("* " + key + separator + value + end)
    if books and rng.random() < 0.5:
        lines.append("* book_file " + rng.choice(books))
    if kind == "garbage":
        lines += ["*", "* * *", "**pawn_value 5", "*" + junk_word(rng), "* " + "k" * 5000 + " 5",
                  "* pawn_value " + "9" * 5000, "\x00\x01\x02", junk_line(rng)]
        rng.shuffle(lines)
        fixed = None
    if kind == "long":
        lines.append("comment " * rng.randint(10000, 40000))
        lines.append("* castling_incentive 5")
    text = "\n".join(lines) + "\n"
    if kind == "truncated":
        text = text + "* pawn_value"
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)
    return kind, fixed


# ---------------------------------------------------------------------------------------------
# The engine process and the failures found in it.

SANITIZER_REPORT = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|"
                              r"SUMMARY: (AddressSanitizer|UndefinedBehaviorSanitizer)|ThreadSanitizer")
MEMORY_LIMIT_BYTES = 1536 << 20  # the engine's data segment in a release build
MACHINE_MB = 1024  # the machine the engine is told it runs on (MORVALA_MACHINE_MB), so that tables stay small
SANITIZER_MEMORY_OPTIONS = "allocator_may_return_null=1:max_allocation_size_mb=1024"


class EngineEnded(Exception):
    """The engine ended as it may (asked to, after resigning, or with its fatal error for a
    table beyond the memory limit): the run is over and passed."""


class Failure(Exception):
    """A fault of the engine: its kind (one short phrase, the same for every run it happens in)
    and what exactly happened."""

    def __init__(self, kind, detail):
        super().__init__(kind + ": " + detail)
        self.kind = kind
        self.detail = detail


class Engine:
    """An engine process with its input on a pipe the fuzzer writes without blocking, its output
    read line by line by a thread of its own, and its standard error in a file. Everything sent
    and read is kept with its time for the transcript."""

    def __init__(self, path, args, work_dir, stderr_path, seed, sanitized):
        env = dict(os.environ)
        env["MORVALA_KEY_SEED"] = str(seed)
        env["MORVALA_DEFAULT_BOOK"] = ""
        env["MORVALA_MACHINE_MB"] = str(MACHINE_MB)  # tables as on a small machine: no run clears gigabytes
        if sanitized:
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), SANITIZER_MEMORY_OPTIONS]))

        def limit_memory():
            if not sanitized:
                resource.setrlimit(resource.RLIMIT_DATA, (MEMORY_LIMIT_BYTES, MEMORY_LIMIT_BYTES))

        self.stderr_path = stderr_path
        self.stderr_file = open(stderr_path, "wb")
        self.start = time.monotonic()
        self.process = subprocess.Popen([path] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.stderr_file, cwd=work_dir, env=env, preexec_fn=limit_memory)
        self.input = self.process.stdin.fileno()
        os.set_blocking(self.input, False)
        self.lines = queue.Queue()
        self.sent = []  # (seconds, text) of every line written
        self.log = []  # (seconds, ">" sent or "<" read, text)
        self.input_closed = False
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def now(self):
        """Seconds since the engine started."""
        return time.monotonic() - self.start

    def _read(self):
        for raw in iter(self.process.stdout.readline, b""):
            self.lines.put(raw.decode("latin-1").rstrip("\r\n"))
        self.lines.put(None)

    def send(self, text, timeout):
        """Writes one line, or several joined by line ends in one write; false when the engine's
        input is gone, Failure when the engine does not take it within `timeout` seconds."""
        for line in text.split("\n"):
            self.sent.append((self.now(), line))
            self.log.append((self.now(), ">", line if len(line) < 300 else line[:200] + "... (%d characters)" % len(line)))
        data = (text + "\n").encode("latin-1")
        deadline = time.monotonic() + timeout
        while data:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise Failure("hang: input not read", "the engine took no input for %.1f s (%d bytes of a line left)"
                              % (timeout, len(data)))
            _, writable, _ = select.select([], [self.input], [], remaining)
            if not writable:
                continue
            try:
                data = data[os.write(self.input, data):]
            except BlockingIOError:
                continue
            except OSError:
                return False
        return True

    def close_input(self):
        """Ends the engine's input."""
        if not self.input_closed:
            self.input_closed = True
            self.log.append((self.now(), ">", "(end of input)"))
            try:
                self.process.stdin.close()
            except OSError:
                pass

    def read(self, timeout):
        """The next output line, None at the end of the output, or False when none came within
        `timeout` seconds."""
        try:
            line = self.lines.get(timeout=max(0.0, timeout))
        except queue.Empty:
            return False
        self.log.append((self.now(), "<", "(end of output)" if line is None else line))
        return line

    def wait(self, timeout):
        """The exit status (negative: the signal), or None when the process still runs."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        """Ends the process for good and closes its files."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.close_input()
        self.stderr_file.close()

    def sanitizer_report(self):
        """The first line of a sanitizer's report on standard error, or None."""
        try:
            with open(self.stderr_path, "r", encoding="latin-1") as f:
                for line in f:
                    if SANITIZER_REPORT.search(line):
                        return line.strip()
        except OSError:
            pass
        return None


# ---------------------------------------------------------------------------------------------
# What both protocol drivers share: the run's settings, the engine's output read up to a
# condition, the end of the process and the checks of its moves.

class Driver:
    """One run against one engine process: the random choices, the position the engine should
    have, and the wait for its answers. `position` is None while the fuzzer cannot know it."""

    def __init__(self, rng, engine, config):
        self.rng = rng
        self.engine = engine
        self.config = config
        self.timeout = config["timeout"]
        self.position = parse_fen(START_FEN)
        self.exit_expected = False  # quit, exit or the end of input sent, or the engine resigned
        self.big_memory = False  # a table beyond the engine's memory limit was asked for
        self.exited = False
        self.output = []  # every line read

    def sleep(self, most):
        """Waits up to `most` seconds while reading the output."""
        self.pump(lambda: False, self.rng.uniform(0, most), None, None)

    def send(self, text):
        """Sends one line; an engine that has ended is judged at once."""
        if self.exited:
            raise EngineEnded()
        line_end = "\r" if len(text) < 1000 and self.rng.random() < 0.03 else ""  # as some interfaces send
        if not self.engine.send(text + line_end, self.timeout):
            self.pump(lambda: self.exited, self.timeout, "unasked exit", "the engine closed its input")

    def pump(self, until, seconds, kind, detail):
        """Reads and handles output lines until `until()` holds; after `seconds` a Failure of
        `kind` (None: just return). True when the condition came."""
        deadline = time.monotonic() + seconds
        while not until():
            if self.exited:
                if kind is None:
                    return False
                raise EngineEnded()  # on_exit found the end allowed
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                if kind is None:
                    return False
                raise Failure(kind, detail)
            line = self.engine.read(min(remaining, 0.5))
            if line is False:
                continue
            if line is None:
                self.on_exit()
                continue
            self.output.append(line)
            self.handle(line)
        return True

    def on_exit(self):
        """The engine's output ended: it must have ended with status 0 when asked to, or with its
        fatal error (status 1) after a table beyond the memory limit was asked for."""
        self.exited = True
        status = self.engine.wait(self.timeout * 2)
        if status is None:
            raise Failure("hang: output closed", "the engine closed its output but did not end")
        if status < 0:
            name = signal.Signals(-status).name if -status in signal.Signals._value2member_map_ else str(-status)
            raise Failure("crash", "the engine died of %s" % name)
        out_of_memory = [line for line in self.output[-5:] if line.startswith("ERROR: out of memory")]
        if status == 1 and out_of_memory:
            if self.big_memory:
                return
            raise Failure("memory", "the engine ran out of memory for a table no line asked for (%s)" % out_of_memory[0])
        if status != 0:
            raise Failure("crash", "the engine exited with status %d" % status)
        if not self.exit_expected:
            raise Failure("unasked exit", "the engine ended with status 0 without being asked to")

    def finish(self):
        """Ends the run with quit or with the end of input (true for quit); then the process must
        end with status 0."""
        quit = self.rng.random() < 0.5
        if not self.exited:
            self.exit_expected = True
            if quit:
                self.send("quit")
            self.engine.close_input()
            self.pump(lambda: self.exited, self.timeout * 2, "hang: no exit", "the engine did not end after "
                      "quit or the end of its input")
        return quit

    def quit_now(self, word, what):
        """Ends the process with `word` (quit, or exit) and the end of input, in the middle of
        `what`: it must end within the timeout."""
        self.exit_expected = True
        self.send(word)
        self.engine.close_input()
        self.pump(lambda: self.exited, self.timeout * 2, "hang: no exit", "no exit after %s %s" % (word, what))

    def check_move(self, text, position, what):
        """Fails when `text` is no legal move of `position` (None: not known)."""
        if position is not None and text not in legal_texts(position):
            raise Failure("illegal move", "%s %s in %s" % (what, text, to_fen(position)))

    def legal_move(self):
        """A legal move of the model's position as text, or None."""
        if self.position is None:
            return None
        moves = sorted(legal_texts(self.position))
        return self.rng.choice(moves) if moves else None

    def illegal_move(self):
        """Coordinates that name no legal move of the model's position, not even by their
        squares alone (the xboard loop reads a promotion's letter after the squares)."""
        taken = {t[:4] for t in legal_texts(self.position)}
        while True:
            text = square_name(self.rng.choice([s for s in range(128) if not s & 0x88])) + \
                square_name(self.rng.choice([s for s in range(128) if not s & 0x88]))
            if text[:2] != text[2:] and text not in taken:
                return text + self.rng.choice(["", "", "q", "n"])

    def long_game(self):
        """Knight moves to and fro: any multiple of four of them leaves the start position, so
        that the position is known whether or not the engine keeps every move."""
        plies = 4 * self.rng.randint(350, 560)
        return (["g1f3", "g8f6", "f3g1", "f6g8"] * (plies // 4))


# ---------------------------------------------------------------------------------------------
# UCI.

UCI_OPTIONS = {
    "Hash": lambda rng: str(rng.choice([1, 2, 8, 16, 32, 64])),
    "Clear Hash": None,
    "Style": lambda rng: rng.choice(["classic", "strong", "Classic", "STRONG"]),
    "Ponder": lambda rng: rng.choice(["true", "false"]),
    "MultiPV": lambda rng: str(rng.choice([1, 1, 2, 3, 64])),
    "Move Overhead": lambda rng: str(rng.choice([0, 10, 30, 100, 5000])),
    "Threads": lambda rng: str(rng.choice([1, 1, 2, 3])),
    "OwnBook": lambda rng: rng.choice(["true", "false"]),
    "Show statistics": lambda rng: rng.choice(["true", "false"]),
    "Show material": lambda rng: rng.choice(["true", "false"]),
    "Castling incentive": lambda rng: str(rng.randint(-16000, 16000)),
    "Table keep method": lambda rng: rng.choice(["New", "Big1", "BigAll", "Deep", "Old"]),
    "Pawn value": lambda rng: str(rng.randint(0, 400)),
    "Knight value": lambda rng: str(rng.randint(0, 1000)),
    "Bishop value": lambda rng: str(rng.randint(0, 1000)),
    "Rook value": lambda rng: str(rng.randint(0, 1500)),
    "Queen value": lambda rng: str(rng.randint(0, 16000)),
    "Pawn value endgame": lambda rng: str(rng.randint(0, 400)),
    "Queen value endgame": lambda rng: str(rng.randint(0, 16000)),
}


class UciSearch:
    """A "go" the engine has not answered yet: the position it searches, the moves it may choose
    from, and when its best move must have come by itself (None: only after "stop")."""

    def __init__(self, line, position, search_moves):
        self.line = line
        self.position = position
        self.search_moves = search_moves
        self.deadline = None
        self.done = False
        self.refused = False  # the engine said the go line has a limit it cannot take


class UciDriver(Driver):
    """A UCI run: "uci", then random steps (options, positions, searches and the lines sent during
    them, junk), then "quit"."""

    def __init__(self, rng, engine, config):
        super().__init__(rng, engine, config)
        self.ready_sent = self.ready_got = 0
        self.uciok_sent = self.uciok_got = 0
        self.search = None

    def handle(self, line):
        words = line.split()
        if not words:
            return
        if words[0] == "readyok":
            self.ready_got += 1
            if self.ready_got > self.ready_sent:
                raise Failure("protocol", "readyok without an isready")
        elif words[0] == "uciok":
            self.uciok_got += 1
        elif words[0] == "bestmove":
            self.on_best_move(words)
        elif line.startswith("info string Error (bad go limit):") and self.search and not self.search.done:
            self.search.refused = True
        elif words[0] == "info" and self.search and not self.search.done and self.search.position is not None \
                and "string" not in words[1:2]:
            position = self.search.position
            if "currmove" in words:
                self.check_move(words[words.index("currmove") + 1], position, "currmove")
            if "pv" in words:
                for text in words[words.index("pv") + 1:][:12]:
                    self.check_move(text, position, "pv move")
                    position = make_move(position, legal_texts(position)[text])

    def on_best_move(self, words):
        """Checks a best move against the position of the search it answers."""
        search = self.search
        if search is None or search.done:
            raise Failure("protocol", "%s without a go" % " ".join(words))
        search.done = True
        position = search.position
        if position is None or len(words) < 2:
            return
        legal = legal_texts(position)
        if words[1] == "0000":  # the null move answers a go refused for a bad limit, and only that
            if not search.refused:
                raise Failure("illegal move", "bestmove 0000 without a refused limit in %s" % to_fen(position))
            return
        if words[1] == "(none)":
            if legal:
                raise Failure("illegal move", "bestmove (none) with %d legal moves in %s" % (len(legal), to_fen(position)))
            return
        self.check_move(words[1], position, "bestmove")
        if search.search_moves and words[1] not in search.search_moves:
            raise Failure("searchmoves ignored", "bestmove %s outside searchmoves %s in %s"
                          % (words[1], " ".join(sorted(search.search_moves)), to_fen(position)))
        if len(words) >= 4 and words[2] == "ponder":
            self.check_move(words[3], make_move(position, legal[words[1]]), "ponder move after " + words[1])

    def probe(self):
        """isready: readyok must come within the timeout."""
        self.ready_sent += 1
        self.send("isready")
        self.pump(lambda: self.ready_got >= self.ready_sent, self.timeout, "hang: no readyok",
                  "no readyok within %.1f s of isready" % self.timeout)

    def run(self):
        self.uciok_sent += 1
        self.send("uci")
        self.pump(lambda: self.uciok_got >= 1, self.timeout * 5, "hang: no uciok", "no uciok after uci")
        for _ in range(self.rng.randint(3, 12)):
            self.step()
            if self.exited:
                return
        if self.rng.random() < 0.8:
            self.probe()
        self.finish()

    def step(self):
        """One random action with the engine idle."""
        self.act(self.rng.choices(["probe", "option", "position", "bad position", "long position", "new game", "go",
                                   "junk", "long line", "uci", "idle words"],
                                  [8, 10, 14, 6, 2, 3, 24, 6, 3, 2, 2])[0], idle=True)
        if self.rng.random() < 0.3 and not self.exited:
            self.probe()

    def act(self, action, idle):
        """Carries out one action, with the engine idle or while a search runs (where the
        answer to uci comes after the best move, and lines other than isready, stop and
        ponderhit wait until then)."""
        rng = self.rng
        lines = {"option": self.option_line, "position": self.position_line, "bad position": self.bad_position_line,
                 "long position": self.long_position_line}
        if action == "probe":
            self.probe()
        elif action in lines:
            self.send(lines[action]())
        elif action == "go":
            self.go()
        elif action == "junk":
            self.send(junk_line(rng))
        elif action == "long line":
            self.long_line(idle)
        elif action == "uci":
            self.uciok_sent += 1
            self.send("uci")
            if idle:
                self.pump(lambda: self.uciok_got >= self.uciok_sent, self.timeout, "hang: no uciok",
                          "no uciok after uci")
        elif action == "new game":
            self.send("ucinewgame")
        elif action == "idle words":
            self.send(rng.choice(["stop", "ponderhit", "debug on", "debug off", "register later", "debug"]))
        else:
            self.send(action)

    def option_line(self):
        """A setoption line: a known option with a good value, a bad value or none, or an unknown
        option; the book options name the run's books."""
        rng = self.rng
        name = rng.choice(sorted(UCI_OPTIONS) + ["Book File", "OwnBook", "Book File"])
        value = None
        if name == "Book File":
            value = rng.choice(self.config["books"] + ["<empty>", "", "a file with blanks.bin"])
        elif UCI_OPTIONS[name] is not None:
            value = UCI_OPTIONS[name](rng) if rng.random() < 0.75 else extreme_number(rng)
        if rng.random() < 0.1:
            name = rng.choice([name.lower(), name.upper(), junk_word(rng), ""])
        if name.lower() == "hash" and value and value.lstrip("+").isdigit() and int(value) > 1024:
            self.big_memory = True
        line = "setoption name " + name
        if value is not None and rng.random() < 0.95:
            line += " value " + value
        return rng.choice([line, line, line.replace("setoption name ", "setoption ", 1)])

    def position_line(self):
        """A position command the engine must take: start position or FEN, with legal moves."""
        rng = self.rng
        start = valid_position(rng) if rng.random() < 0.6 else parse_fen(START_FEN)
        if to_fen(start) == START_FEN and rng.random() < 0.5:
            line = "position startpos"
        else:
            fields = to_fen(start).split()
            line = "position fen " + " ".join(fields[:rng.choice([4, 5, 6, 6])])
        end, moves = random_walk(start, rng, rng.choice([0, 1, 2, rng.randint(3, 40)]))
        if moves or rng.random() < 0.2:
            line += " moves " + " ".join(moves)
        self.position = end
        return line

    def bad_position_line(self):
        """A position command that is refused in full (the position stays) or in part (the moves
        are played up to the first one that is not legal)."""
        rng = self.rng
        kind = rng.randrange(5)
        if kind == 0:
            return "position fen " + bad_fen(rng, self.position) + rng.choice(["", " moves e2e4"])
        if kind == 1:
            return rng.choice(["position", "position fen", "position startpos zz e2e4", "position " + junk_word(rng),
                               "position startpos mvoes e2e4", "position fen moves e2e4"])
        if kind == 2 and self.position is not None:
            # Counters beyond any number: the fuzzer cannot tell what the engine makes of them.
            fields = to_fen(self.position).split()[:4]
            self.position = None
            return "position fen " + " ".join(fields + [extreme_number(rng), extreme_number(rng)])
        start = valid_position(rng)
        end, moves = random_walk(start, rng, rng.randint(0, 10))
        self.position = end
        bad = rng.choice([self.illegal_move() if legal_texts(end) else "e2e4", junk_word(rng), "e7e8", "a1a1", "e2e4k",
                          "0000", "e9e4", "E2E4"])
        if bad in legal_texts(end):
            bad = junk_word(rng)
        tail = rng.choice(["", " " + (self.legal_move() or "")])
        return "position fen %s moves %s %s%s" % (to_fen(start), " ".join(moves), bad, tail)

    def long_position_line(self):
        """A position line near the length limit, or a game longer than the engine's game record:
        one beyond the limit is refused in full, so the position stays."""
        rng = self.rng
        moves = self.long_game()
        if rng.random() < 0.4:
            self.position = parse_fen(START_FEN)
            return "position startpos moves " + " ".join(moves)
        start = valid_position(rng)
        fen = to_fen(start)
        line = "position fen %s" % fen
        length = rng.choice([65535, 65536, 65537, 70000])
        line = padded(line, length)
        if length <= 65536:
            self.position = start
        return line

    def long_line(self, idle):
        """A line at or beyond the length limit: junk, or (with the engine idle, where its answer
        is certain) isready padded with blanks, which counts only within the limit."""
        rng = self.rng
        if idle and rng.random() < 0.4:
            length = long_length(rng)
            if length <= 65536:
                self.ready_sent += 1
            self.send(padded("isready", length))
            return
        self.send(long_junk_line(rng))

    def go_line(self):
        """A go line, the seconds within which its best move must come by itself (None when only
        stop ends it) and the searchmoves it names (None for none)."""
        rng = self.rng
        known = self.position is not None
        white = self.position.white if known else rng.random() < 0.5
        own_clock = "wtime" if white else "btime"
        parts, bounds, endless, search_moves = [], [], False, None
        for _ in range(rng.choice([0, 1, 1, 1, 2, 2, 3])):
            kind = rng.choice(["depth", "nodes", "movetime", "clock", "clock", "infinite", "ponder", "mate",
                               "searchmoves", "movestogo", "unknown", "malformed", "extreme"])
            if kind == "clock":
                own, other = rng.randint(-100, 3000), rng.randint(1, 10 ** rng.randint(1, 7))
                parts.append("wtime %d btime %d" % ((own, other) if white else (other, own)))
                if rng.random() < 0.5:
                    parts.append("winc %d binc %d" % (rng.randint(0, 200), rng.randint(0, 200)))
                if known:
                    bounds.append(self.limit_seconds(own_clock, str(own)))
            elif kind in ("infinite", "ponder"):
                parts.append(kind)
                endless = True
            elif kind == "mate":
                parts.append("mate %d" % rng.randint(1, 3))
            elif kind == "searchmoves":
                moves = sorted(legal_texts(self.position)) if known else []
                chosen = rng.sample(moves, min(len(moves), rng.randint(1, 3)))
                parts.append("searchmoves " + " ".join(chosen + ([junk_word(rng)] if rng.random() < 0.2 else [])))
                search_moves = (search_moves or set()) | set(chosen) if known else None  # the lists add up
            elif kind == "movestogo":
                parts.append("movestogo %s" % rng.choice(["1", "5", "40", extreme_number(rng)]))
            elif kind == "unknown":
                parts.append(junk_word(rng))
            else:
                word = rng.choice(["depth", "nodes", "movetime", own_clock] + (["winc", "movestogo"] if kind == "extreme" else []))
                number = {"depth": str(rng.randint(1, 4)), "nodes": str(rng.randint(1, 20000)),
                          "movetime": str(rng.randint(1, 400))}.get(word, "500")
                if kind == "malformed":
                    number = rng.choice(BAD_NUMBERS + [""])
                elif kind == "extreme":
                    number = extreme_number(rng)
                parts.append((word + " " + number).strip())
                if known or word != own_clock:
                    bounds.append(self.limit_seconds(word, number))
        bounds = [b for b in bounds if b is not None]
        deadline = None if endless or not bounds else min(bounds) + 3 * self.timeout
        return " ".join(["go"] + parts), deadline, search_moves

    @staticmethod
    def limit_seconds(word, number):
        """The seconds a limit of a go line allows its search at most, before the fuzzer's slack:
        0 for a small depth or node count, the move time or the side's own clock, and also 0 for a
        number that cannot be read (such a limit still asks for a limited search); None for a
        limit too large to wait for, or a word that limits nothing."""
        if word not in ("depth", "nodes", "movetime", "wtime", "btime"):
            return None
        if not re.fullmatch(r"[+-]?\d+", number):
            return 0.0
        value = int(number)
        if word == "depth":
            return 0.0 if value <= 6 else None
        if word == "nodes":
            return 0.0 if value <= 100000 else None
        return max(value, 0) / 1000 if value <= 5000 else None

    def go(self):
        """A search: its line, lines sent while it runs, and its end by itself or by stop."""
        rng = self.rng
        line, deadline, search_moves = self.go_line()
        search = UciSearch(line, self.position, search_moves)
        self.search = search
        self.send(line)
        search.deadline = None if deadline is None else time.monotonic() + deadline
        for _ in range(rng.choice([0, 0, 1, 2, 4])):
            self.sleep(0.15)
            if search.done:
                break
            self.during_search()
            if self.exited:
                return
        if search.deadline is not None and rng.random() < 0.7:
            self.pump(lambda: search.done, search.deadline - time.monotonic(), "hang: no bestmove",
                      "%r did not end by itself" % line)
        elif rng.random() < 0.05:
            self.quit_now("quit", "during a search")
            return
        else:
            self.sleep(0.3)
            self.send("stop")
            self.pump(lambda: search.done, self.timeout, "hang: no bestmove",
                      "no bestmove within %.1f s of stop after %r" % (self.timeout, line))
        if rng.random() < 0.7:
            self.probe()

    def during_search(self):
        """One line sent while a search runs."""
        self.act(self.rng.choices(["probe", "junk", "long line", "option", "position", "bad position", "new game",
                                   "ponderhit", "uci", "debug on"], [8, 4, 4, 3, 3, 2, 1, 2, 1, 1])[0], idle=False)


# ---------------------------------------------------------------------------------------------
# xboard.

XBOARD_OPTIONS = ["Resign", "Resign score", "Offer draws", "Claim draw by insufficient material", "Show statistics",
                  "Own book", "Book file", "Style"]
# Words that end the engine's own search without a move.
STOP_WORDS = ["force", "new", "undo", "remove", "result", "edit", "easy", "hard"]
TABLE_LINE = re.compile(r"^Initializing transposition table \((\d+) entries")
RESULT_LINE = re.compile(r"^(1-0|0-1|1/2-1/2) \{")
BOOK_LINE = re.compile(r"^ (\S+)\s+[\d.]+%$")


def memory_table_bits(megabytes):
    """The table size (2^bits entries of 20 bytes) xboard's "memory N" chooses, as the README
    gives it, on a machine of MACHINE_MB megabytes (the table within half of it)."""
    rows = {3: 16, 6: 17, 17: 18, 22: 20, 32: 19, 84: 22, 164: 23}
    if megabytes in rows:
        bits = rows[megabytes]
    else:
        bits = next((b for below, b in ((5, 16), (10, 17), (17, 18), (26, 20), (50, 19), (100, 22), (200, 23))
                     if megabytes < below), None)
        if bits is None:
            bits = 23
            while bits < 30 and 20 << (bits + 1) <= megabytes << 20:
                bits += 1
    while bits > 8 and 20 << bits > (MACHINE_MB << 20) // 2:
        bits -= 1
    return bits


class XboardDriver(Driver):
    """An xboard run: the protocol's opening, then random steps (time controls, options, moves,
    the engine's turns with the lines sent while it thinks, analysis, edit, undo, junk), then quit
    or the end of input. The fuzzer plays the moves of the side the engine does not play."""

    def __init__(self, rng, engine, config):
        super().__init__(rng, engine, config)
        self.history = []  # the positions before each ply of the game
        self.force = False
        self.engine_white = False
        self.analyzing = False
        self.pondering = False  # hard: the engine thinks on the opponent's time
        self.on_move = False  # the engine searches (or is about to) for its own move
        self.stop_pending = False  # a stop word went out: a move may still come before it is read
        self.chaos = False  # white/black were sent: the fuzzer no longer knows who moves
        self.ping = 0
        self.pongs = set()
        self.features_done = False
        self.turn_ended = 0
        self.events = []  # what the engine answered since the last sync, for its checks
        self.checks = []  # what the next sync must find among them
        self.time_bound = 0.0  # seconds a move may take at most (None: not known), depth aside
        self.depth_bound = False  # sd gave a small depth
        self.st_mode = False
        self.memory = None  # megabytes of the last "memory" command
        self.table_fixed = config["table_fixed"]
        self.long_history = False  # a long game was played: see play_long_game

    # -- output

    def handle(self, line):
        if line.startswith("pong "):
            self.pongs.add(line[5:].strip())
        elif line == "feature done=1":
            self.features_done = True
        elif line.startswith("move "):
            self.on_engine_move(line[5:].strip())
        elif line == "resign":
            self.exit_expected = True
            self.end_turn()
        elif RESULT_LINE.match(line) or line.startswith("Error (game too long)"):
            self.end_turn()
        elif line in ("[Morvala] Mate", "[Morvala] Stalemate") and self.position is not None and not self.chaos:
            if legal_moves(self.position):
                raise Failure("false mate", "%s with legal moves in %s" % (line, to_fen(self.position)))
        else:
            match = TABLE_LINE.match(line)
            if match:
                self.events.append(("table", int(match.group(1))))
            elif line.startswith("Illegal move"):
                self.events.append(("refused", line.rsplit(": ", 1)[-1].strip(), "(game too long)" in line))
            elif line.startswith("Undoing move"):
                self.events.append(("undone", None))
            elif line.startswith("Hint: "):
                self.events.append(("hint", line[6:].strip()))
            elif BOOK_LINE.match(line):
                self.events.append(("book", BOOK_LINE.match(line).group(1)))

    def end_turn(self):
        """The engine's turn ended without a move: it now waits in force mode."""
        if self.on_move or self.stop_pending or self.chaos:
            self.on_move = False
            self.force = True
            self.turn_ended += 1

    def on_engine_move(self, text):
        """The engine's move: it must be its turn (or a stop word be on its way) and the move legal."""
        if self.chaos:
            self.position = None
            self.turn_ended += 1
            return
        if not self.on_move and not self.stop_pending:
            raise Failure("move out of turn", "move %s when the engine was not on move" % text)
        self.check_move(text, self.position, "move")
        if self.position is not None:
            self.play(text)
        self.on_move = False
        self.turn_ended += 1

    # -- the model

    def play(self, text):
        """Plays a legal move of the model's position."""
        self.history.append(self.position)
        self.position = make_move(self.position, legal_texts(self.position)[text])

    def update_turn(self):
        """Whether the engine, playing its side outside force mode, is now to move."""
        self.on_move = (not self.force and not self.analyzing and not self.chaos and self.position is not None
                        and self.engine_white == self.position.white)

    def new_game(self):
        self.position = parse_fen(START_FEN)
        self.history = []
        self.engine_white = False
        self.force = self.analyzing
        self.chaos = False
        self.time_bound, self.depth_bound, self.st_mode = 0.0, False, False
        self.long_history = False
        # Every game starts with its table; its size is known after a memory line with a number.
        self.checks.append(("table", None if self.table_fixed else self.memory))

    def move_bound(self):
        """Seconds within which the engine's move must come by itself, or None."""
        bounds = [b for b in (self.time_bound, 0.0 if self.depth_bound else None) if b is not None]
        return min(bounds) + 3 * self.timeout if bounds else None

    # -- syncing

    def sync(self, seconds=None, check=True, before=()):
        """ping N (in one write after the lines `before`): pong N must come within the timeout
        (or `seconds`); then the answers to the lines before it are complete and, with `check`,
        are checked."""
        self.ping += 1
        token = str(self.ping if self.rng.random() < 0.9 else -self.ping)
        self.send("\n".join(list(before) + ["ping " + token]))
        self.pump(lambda: token in self.pongs, seconds or self.timeout, "hang: no pong",
                  "no pong %s within %.1f s of ping %s" % (token, seconds or self.timeout, token))
        self.stop_pending = False
        if check:
            self.run_checks()

    def run_checks(self):
        """Compares the answers since the last sync with what the lines sent asked for."""
        events, checks = self.events, self.checks
        self.events, self.checks = [], []
        refused = [e[1] for e in events if e[0] == "refused"]
        # Once a long game may have filled the engine's game record, it refuses every move.
        refused_legal = [e[1] for e in events if e[0] == "refused" and not (e[2] and self.long_history)]
        # Each new game's table line answers its own check, in order.
        sizes = [e[1] for e in events if e[0] == "table"]
        tables = [c[1] for c in checks if c[0] == "table"]
        for megabytes, entries in zip(reversed(tables), reversed(sizes)):
            if megabytes is not None and entries != 1 << memory_table_bits(megabytes):
                raise Failure("memory", "memory %d gave a table of %d entries, not %d"
                              % (megabytes, entries, 1 << memory_table_bits(megabytes)))
        undos = [c for c in checks if c[0] == "undo"]
        undone = sum(1 for e in events if e[0] == "undone")
        if undone != sum(c[1] for c in undos):
            raise Failure("undo", "%s took back %d plies, not %d" % (" and ".join(repr(c[2]) for c in undos) or
                                                                   "no undo", undone, sum(c[1] for c in undos)))
        # The same text may be sent where it is illegal and again where it is legal: a legal move
        # counts as refused only when its text was refused more often than it was sent illegal.
        illegal_sent = collections.Counter(c[1] for c in checks if c[0] == "illegal")
        refused_counts = collections.Counter(refused_legal)
        for check in checks:
            kind = check[0]
            if kind == "legal" and refused_counts[check[1]] > illegal_sent[check[1]]:
                raise Failure("legal move refused", "%s refused in %s" % (check[1], to_fen(check[2])))
            if kind == "illegal" and check[1] not in refused:
                raise Failure("illegal move taken", "%s not refused in %s" % (check[1], to_fen(check[2])))
            if kind == "answers" and check[1] is not None:
                for e in events:
                    if e[0] in ("hint", "book"):
                        self.check_move(e[1], check[1], e[0] + " move")

    def run(self):
        rng = self.rng
        if rng.random() < 0.05:
            self.send(rng.choice(["", junk_word(rng), "help"]))
        self.send("xboard")
        self.send("protover 2")
        self.pump(lambda: self.features_done, self.timeout * 5, "hang: no features", "no feature done=1 after protover 2")
        for _ in range(rng.randint(0, 3)):
            self.send(self.setting_line())
        self.send("new")
        self.new_game()
        if rng.random() < 0.5:
            self.sync()
        for _ in range(rng.randint(3, 14)):
            if self.exited:
                return
            if self.on_move:
                self.engine_turn()
            elif self.chaos or self.position is None:
                self.resync()
            else:
                self.step()
        if self.on_move and not self.exited:
            self.engine_turn()
        if self.analyzing and not self.exited:
            self.send("exit")
            self.analyzing = False
        if not self.exited:
            self.sync()
            if not self.finish():
                self.check_exit_counters()

    def check_exit_counters(self):
        """After the end of input the engine prints its counters of allocated blocks: both 0."""
        counters = [line for line in self.output if line.startswith("Allocated ")][-2:]
        if counters != ["Allocated move lists: 0", "Allocated path moves: 0"]:
            raise Failure("leak", "the exit counters read %r" % counters)

    def resync(self):
        """Back to a known game after lines whose effect the fuzzer cannot know (moves that come
        meanwhile are taken as they are)."""
        self.stop_pending = True
        self.send("force")
        self.send("new")
        self.sync(check=False)
        self.checks = []  # only the table of the new game can be checked
        self.events = [e for e in self.events if e[0] == "table"]
        self.analyzing = False
        self.new_game()
        self.run_checks()
        self.update_turn()

    def step(self):
        """One random action while the engine waits for input."""
        rng = self.rng
        our_turn = self.force or self.engine_white != self.position.white
        may_move = our_turn and not self.long_history
        action = rng.choices(["probe", "time control", "setting", "move", "moves", "illegal", "go", "new", "force",
                              "undo", "edit", "analyze", "answers", "junk", "long line", "long game", "result",
                              "white or black", "memory"],
                             [6, 10, 6, 14 if may_move else 0, 4 if may_move else 0, 4, 12, 3, 4, 5, 3, 4, 3, 6, 3,
                              1, 2, 1, 2])[0]
        if action == "probe":
            self.sync()
        elif action == "time control":
            self.send(self.time_control_line())
        elif action == "setting":
            self.send(self.setting_line())
        elif action == "move":
            self.our_move()
        elif action == "moves":
            self.send("force")
            self.force = True
            for _ in range(rng.randint(1, 8)):
                if not self.our_move():
                    break
        elif action == "illegal":
            text = self.illegal_move()
            self.checks.append(("illegal", text, self.position))
            self.send(text)
        elif action == "go":
            self.send("go")
            self.engine_white = self.position.white
            self.force = False
        elif action == "new":
            self.send("new")
            self.new_game()
        elif action == "force":
            self.send("force")
            self.force = True
        elif action == "undo":
            self.send_undo(self.undo_line())
        elif action == "edit":
            position = self.edit_position()
            self.send("\n".join(["force"] + self.edit_lines(position)))
            self.force = True
            self.set_up(position)
        elif action == "analyze":
            self.analyze()
        elif action == "answers":
            self.send(rng.choice(["hint", "bk", "bk"]))
            self.checks.append(("answers", None if self.pondering else self.position))
            self.sync()
        elif action == "junk":
            self.send(junk_line(rng))
        elif action == "long line":
            self.long_line()
        elif action == "long game":
            self.play_long_game()
        elif action == "memory":
            self.send(self.memory_line())
            self.send("new")  # the table is made at the start of a game
            self.new_game()
            self.sync()
        elif action == "result":
            line = rng.choice(["result 1-0 {White mates}", "result 1/2-1/2 {Draw}", "result *", "draw", "result"])
            self.send(line)
            self.force = self.force or line != "draw"
        else:
            self.send(rng.choice(["white", "black"]))
            self.chaos = True
            self.position = None
        if not self.exited and self.position is not None:
            self.update_turn()
        if rng.random() < 0.4 and not self.exited and not self.on_move and not self.analyzing:
            self.sync()

    def play_long_game(self):
        """A game longer than the engine's game record, in force mode. Its moves return to the
        start position every four plies, so the position is known however many the engine keeps,
        and so is the position after taking back fewer than 1000 plies; the fuzzer sends no more
        moves of its own in this game, which the engine may refuse once its record is full."""
        self.send("new")
        self.new_game()
        self.send("force")
        self.force = True
        moves = self.long_game()
        for at in range(0, len(moves), 100):
            self.send("\n".join(moves[at:at + 100]))
        cycle = []
        position = parse_fen(START_FEN)
        for text in moves[:4]:
            cycle.append(position)
            position = make_move(position, legal_texts(position)[text])
        self.history = cycle * 250
        self.position = position
        self.long_history = True
        self.sync(self.timeout * 3, check=False)
        self.events, self.checks = [], []

    def our_move(self):
        """Plays a legal move of the fuzzer's side; false when there is none."""
        text = self.legal_move()
        if text is None:
            return False
        self.checks.append(("legal", text, self.position))
        self.send(text)
        self.play(text)
        self.update_turn()
        return True

    def undo_line(self):
        """undo with a count, good or bad, or remove."""
        rng = self.rng
        if rng.random() < 0.2:
            return "remove"
        arguments = ["", "", "1", "2", "3", "0", "-2", "100", "abc"]
        if not self.long_history:
            arguments.append(extreme_number(rng))
        return ("undo " + rng.choice(arguments)).strip()

    @staticmethod
    def undo_plies(line):
        """The plies an undo line asks for: one without a count, the count as the engine reads
        a leading number, none for a count below 1 or no number; remove asks for two."""
        argument = line.split()[1] if len(line.split()) > 1 else ""
        if line == "remove":
            return 2
        if argument == "":
            return 1
        number = re.match(r"[+-]?\d+", argument)
        return max(0, int(number.group())) if number else 0

    def send_undo(self, line):
        """Sends an undo line with the engine waiting for input, and takes back in the model the
        plies it asks for (at most all of them); the next sync counts them."""
        self.send(line)
        self.take_back(line)

    def take_back(self, line):
        """Takes back what an undo line asks for in the model, and has the next sync count the
        plies the engine names: as many as asked for, or the whole game when it has fewer."""
        plies = min(self.undo_plies(line), len(self.history))
        for _ in range(plies):
            self.position = self.history.pop()
        self.checks.append(("undo", plies, line))
        self.update_turn()

    def edit_position(self):
        """A legal position whose side to move is the model's (edit keeps the side to move),
        with castling where king and rook stand at home and no en-passant square, as edit sets
        it up."""
        position = valid_position(self.rng)
        if position.white != self.position.white:
            position = mirror(position)
        homes = {"K": (0x04, "K", 0x07, "R"), "Q": (0x04, "K", 0x00, "R"), "k": (0x74, "k", 0x77, "r"),
                 "q": (0x74, "k", 0x70, "r")}
        castling = "".join(r for r, (king_at, king, rook_at, rook) in homes.items()
                           if position.board[king_at] == king and position.board[rook_at] == rook)
        return Position(position.board, position.white, castling, None)

    def edit_lines(self, position):
        """The lines of an edit that sets up `position`, now and then with a line edit must pass
        over."""
        rng = self.rng
        lines = ["edit", "#"]
        for white in (True, False):
            if not white:
                lines.append("c")
            for square in range(128):
                piece = "." if square & 0x88 else position.board[square]
                if piece != "." and piece.isupper() == white:
                    lines.append(piece.upper() + square_name(square))
                    if rng.random() < 0.05:
                        lines.append(rng.choice(["X" + square_name(square), "Pz9", "K", "Qa0", junk_word(rng)]))
        return lines + ["."]

    def set_up(self, position):
        """The model after an edit: the position (None: not known), and no moves to take back."""
        self.position = position
        self.history = []
        self.long_history = False

    def analyze(self):
        """An analysis with lines sent while it runs, left with exit (or quit)."""
        rng = self.rng
        self.send("analyze")
        self.analyzing = True
        self.force = True
        self.on_move = False
        for _ in range(rng.randint(1, 6)):
            self.sleep(0.3)
            action = rng.choices(["probe", "move", "undo", "new", "status", "answers", "junk", "long line", "post"],
                                 [6, 0 if self.long_history else 6, 3, 1, 2, 1, 2, 2, 1])[0]
            if action == "probe":
                self.sync()
            elif action == "move":
                self.our_move()
            elif action == "undo":
                self.send_undo(self.undo_line())
            elif action == "new":
                self.send("new")
                self.new_game()
            elif action == "status":
                self.send(".")
            elif action == "answers":
                self.send(rng.choice(["hint", "bk"]))
            elif action == "junk":
                self.send(junk_line(rng))
            elif action == "long line":
                self.long_line()
            else:
                self.send(rng.choice(["post", "nopost"]))
            if self.exited:
                return
        if rng.random() < 0.05:
            self.quit_now("quit", "in analysis")
            return
        self.send("exit")
        self.analyzing = False
        self.sync()

    def engine_turn(self):
        """The engine thinks on its move: lines sent meanwhile, then the move by itself within its
        limit, or after ? (Move Now), or no move after a stop word."""
        rng = self.rng
        bound = self.move_bound()
        started = time.monotonic()
        ended = self.turn_ended
        for _ in range(rng.choice([0, 0, 1, 2, 3])):
            self.sleep(0.2)
            if self.turn_ended != ended or self.exited:
                break
            self.during_turn()
        if self.exited:
            return
        choice = rng.random()
        if self.turn_ended != ended:
            pass
        elif bound is not None and choice < 0.6:
            self.wait_for_move(ended, bound - (time.monotonic() - started),
                               "no move within %.1f s under %s" % (bound, self.limits_text()))
        elif choice < 0.8:
            self.sleep(0.5)
            if self.turn_ended != ended or self.exited:
                return
            self.send("?")
            self.wait_for_move(ended, self.timeout, "no move within %.1f s of ? under %s"
                               % (self.timeout, self.limits_text()))
        elif choice < 0.97:
            self.sleep(0.3)
            if self.turn_ended == ended and not self.exited:
                self.stop_word()
            return
        else:
            self.quit_now(rng.choice(["quit", "exit"]), "during a search")
            return
        if rng.random() < 0.6 and not self.exited:
            self.sync()

    def wait_for_move(self, ended, seconds, detail):
        """Waits for the end of the engine's turn. When it does not come, a sync follows: an
        engine that was not thinking at all answers it, and what it answered before may tell
        why (an undo that took back other plies than asked leaves the move to the fuzzer)."""
        try:
            self.pump(lambda: self.turn_ended != ended, seconds, "hang: no move", detail)
        except Failure as hang:
            if self.exited:
                raise
            try:
                self.sync()
            except Failure as cause:
                if cause.kind != "hang: no pong":
                    raise cause
            raise hang

    def limits_text(self):
        """The time-control lines sent since the last new, for a failure's message."""
        words = ("st", "sd", "level", "time", "otim", "memory", "cores", "hard", "easy")
        sent = []
        for _, text in self.engine.sent:
            word = text.split()[0] if text.split() else ""
            if word == "new":
                sent = []
            elif word in words:
                sent.append(text.strip())
        return repr(sent[-6:]) if sent else "no time control"

    def stop_word(self):
        """A word that ends the engine's search without a move, sent in one write with a ping:
        the engine reads both before it would think again, so the pong comes at once. The move
        may still come before the engine reads the word, so the model takes the word's effect
        after the sync, with that move played. undo and remove come after force: after a move
        that came first they would leave the engine to think again before it read the ping. An
        edit after such a move keeps the fuzzer's side to move instead of the engine's, so the
        fuzzer no longer knows the position."""
        word = self.rng.choice(STOP_WORDS)
        lines, position = [word], None
        if word in ("undo", "remove"):
            lines = ["force", self.undo_line() if word == "undo" else "remove"]
        elif word == "edit":
            position = self.edit_position()
            lines = self.edit_lines(position)
        elif word == "result":
            lines = ["result 0-1 {Black resigns}"]
        ended = self.turn_ended
        self.stop_pending = True
        self.sync(check=False, before=lines)
        if word in ("undo", "remove"):
            self.force = True
            self.take_back(lines[1])
        elif word == "new":
            self.new_game()
        elif word == "edit":
            self.set_up(position if self.turn_ended == ended else None)
        elif word in ("force", "result"):
            self.force = True
        else:
            self.pondering = word == "hard"  # and the engine, still on move, thinks again
        self.run_checks()
        if self.position is not None:
            self.update_turn()

    def during_turn(self):
        """One line sent while the engine thinks on its move."""
        rng = self.rng
        action = rng.choices(["post", "ping", "clock", "status", "junk", "long line", "answers"],
                             [2, 4, 3, 1, 3, 3, 1])[0]
        if action == "post":
            self.send(rng.choice(["post", "nopost"]))
        elif action == "ping":
            self.ping += 1
            self.send("ping %d" % self.ping)  # answered after the move
        elif action == "clock":
            self.send(rng.choice(["time", "otim"]) + " " + rng.choice([str(rng.randint(1, 30000)), extreme_number(rng)]))
            self.time_bound = None
        elif action == "status":
            self.send(".")
        elif action == "junk":
            self.send(junk_line(rng))
        elif action == "long line":
            self.long_line()
        else:
            self.send(rng.choice(["hint", "bk"]))  # answered after the move, not checked

    def long_line(self):
        """A line at or beyond the length limit: junk, or a ping padded with blanks, which is
        answered only within the limit."""
        rng = self.rng
        if rng.random() < 0.5:
            self.send(long_junk_line(rng))
            return
        self.ping += 1
        length = long_length(rng)
        self.send(padded("ping %d" % self.ping, length))
        if length <= 65536 and not self.on_move:
            self.pump(lambda: str(self.ping) in self.pongs, self.timeout, "hang: no pong",
                      "no pong %d within %.1f s of a ping line of %d characters" % (self.ping, self.timeout, length))

    def time_control_line(self):
        """st, sd, level, time or otim with a good or an extreme value; the model keeps the
        limits it can be sure of."""
        rng = self.rng
        word = rng.choice(["st", "sd", "sd", "level", "time", "time", "otim", "memory", "cores"])
        extreme = rng.random() < 0.3
        if word == "st":
            value = extreme_number(rng) if extreme else str(rng.randint(0, 2))
            self.time_bound = float(value) if value in ("0", "1", "2") else None
            self.st_mode = True
            return "st " + value
        if word == "sd":
            # A number the engine reads (a leading one, as scanf reads it) sets the depth and a
            # budget of depth only; a small one, 0 and below too, asks for a move soon.
            value = extreme_number(rng) if extreme else str(rng.randint(0, 4))
            number = re.match(r"[+-]?\d+", value)
            if number:
                self.depth_bound = -2 ** 31 <= int(number.group()) <= 4
                self.time_bound = None
            return "sd " + value
        if word == "level":
            base = rng.choice(["0:05", "1", "0:30", "5", "0"])
            parts = [str(rng.randint(0, 40)), base, str(rng.choice([0, 0.1, 1, 2]))]
            if extreme:
                parts[rng.randrange(3)] = extreme_number(rng)
            self.time_bound, self.st_mode = None, False
            return "level " + " ".join(parts)
        if word == "time":
            value = extreme_number(rng) if extreme else str(rng.randint(1, 300))
            if not self.st_mode:
                small = re.fullmatch(r"-?\d+", value) and int(value) <= 300
                self.time_bound = max(int(value), 0) / 100 if small else None
            return "time " + value
        if word == "otim":
            return "otim " + (extreme_number(rng) if extreme else str(rng.randint(1, 30000)))
        if word == "memory":
            return self.memory_line()
        return "cores " + rng.choice(["1", "2", "3", "0", "-1", "abc"])

    def memory_line(self):
        """memory N with a size of its table of sizes, another size up to 300 MB, or an extreme
        number. Any number chooses a table, also one far too large: at most 2^30 entries, beyond
        the engine's memory limit, which ends it with its fatal error. For a text that is no
        number the fuzzer cannot tell."""
        rng = self.rng
        value = rng.choice(["1", "3", "6", "9", "17", "22", "25", "32", "49", "84", "99", "164", "199", "200", "256",
                            "300", extreme_number(rng), extreme_number(rng)])
        self.memory = int(value) if re.fullmatch(r"[+-]?\d+", value) else None
        self.big_memory = self.big_memory or self.memory is None or self.memory > 300
        return "memory " + value

    def setting_line(self):
        """An option line of the engine's dialog (good values or bad ones, the run's books),
        pondering, posting or a word xboard sends that needs no answer."""
        rng = self.rng
        kind = rng.randrange(4)
        if kind == 0:
            name = rng.choice(XBOARD_OPTIONS + ["Book file", "Style", junk_word(rng)])
            if name == "Book file":
                value = rng.choice(self.config["books"] + [""])
            elif name == "Style":
                value = rng.choice(["classic", "strong", "strong", "Strong", junk_word(rng)])
            elif name == "Resign":
                value = rng.choice(["0", "0", "1"])
            else:
                value = rng.choice(["0", "1", "50", "999", extreme_number(rng)])
            return rng.choice(["option %s=%s" % (name, value), "option %s=%s" % (name, value), "option " + name])
        if kind == 1:
            word = rng.choice(["hard", "easy", "post", "nopost", "random", "computer", "accepted", "rejected"])
            if word in ("hard", "easy"):
                self.pondering = word == "hard"
            return word + (" " + rng.choice(["setboard", "usermove", ""]) if word in ("accepted", "rejected") else "")
        if kind == 2:
            return rng.choice(["name " + junk_word(rng), "rating 2100 1800", "rating", "ics -", "ics freechess.org",
                               "variant normal", "variant " + junk_word(rng), "told", "told zz"])
        return self.time_control_line()


# ---------------------------------------------------------------------------------------------
# Runs: the work directory, the engine, the driver, and the transcript of a failure.

HASH_SWITCHES = ("-hash-3", "-hash-6", "-hash-12", "-hash-22", "-hash-32", "-hash-82", "-hash-164")
ARGUMENT_LISTS = [[]] * 12 + [["-hash-3"], ["-hash-82"], ["-hash-22", "-hash-3"], ["-zz"], ["-hash-"], ["x" * 5000]]
REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def fixes_table(arguments):
    """Whether the command line chooses the table size: a switch that applies (the argument
    after a switch is skipped)."""
    skip = False
    for argument in arguments:
        if skip:
            skip = False
        elif argument in HASH_SWITCHES:
            return True
        skip = argument.startswith("-hash-")
    return False


def copy_work_dir(source, target):
    """Copies a work directory, FIFOs, directories and links as what they are, without opening
    a FIFO."""
    os.mkdir(target)
    for name in sorted(os.listdir(source)):
        path, copy = os.path.join(source, name), os.path.join(target, name)
        mode = os.lstat(path).st_mode
        if stat.S_ISLNK(mode):
            os.symlink(os.readlink(path), copy)
        elif stat.S_ISFIFO(mode):
            os.mkfifo(copy)
        elif stat.S_ISDIR(mode):
            os.mkdir(copy)
        else:
            shutil.copyfile(path, copy)


def save_failure(out_dir, name, failure, engine, setup, work_dir):
    """Writes a failed run's input, its timing, the session and the work directory below
    out_dir; returns the path of the input."""
    target = os.path.join(out_dir, name)
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    with open(os.path.join(target, "input.txt"), "wb") as f:
        f.write("".join(text + "\n" for _, text in engine.sent).encode("latin-1"))
    with open(os.path.join(target, "timed.txt"), "w", encoding="latin-1", newline="\n") as f:
        f.write("".join("%.3f %s\n" % (seconds, text.encode("unicode_escape").decode("latin-1"))
                        for seconds, text in engine.sent))
    with open(os.path.join(target, "session.log"), "w", encoding="latin-1", errors="replace") as f:
        f.write("failure: %s: %s\n" % (failure.kind, failure.detail))
        for key in sorted(setup):
            f.write("%s: %s\n" % (key, setup[key]))
        f.write("replay: cd %s/work && MORVALA_KEY_SEED=%s MORVALA_DEFAULT_BOOK= ENGINE %s < ../input.txt\n"
                % (target, setup["key seed"], " ".join(setup["arguments"]) if len(" ".join(setup["arguments"])) < 200
                   else "(the arguments of run.txt)"))
        f.write("\n")
        for seconds, direction, text in engine.log:
            f.write("%8.3f %s %s\n" % (seconds, direction, text))
    with open(os.path.join(target, "run.txt"), "w") as f:
        f.write("%s\n%s\n" % (setup["key seed"], "\t".join(setup["arguments"])))
    copy_work_dir(work_dir, os.path.join(target, "work"))
    return os.path.join(target, "input.txt")


def fuzz_run(job):
    """One run; returns (index, protocol, failure kind or None, detail, path of the input, seconds)."""
    engine_path, seed, index, protocol, timeout, out_dir, sanitized, keep = job
    rng = random.Random("%s:%d" % (seed, index))
    if protocol == "both":
        protocol = rng.choice(["xboard", "uci"])
    root = tempfile.mkdtemp(prefix="morvala-fuzz-")
    try:
        work_dir = os.path.join(root, "work")
        os.mkdir(work_dir)
        started = time.monotonic()
        books = [make_book(rng, kind, work_dir, "book-%s-%d.bin" % (kind, i))
                 for i, kind in enumerate(rng.sample(BOOK_KINDS, rng.randint(0, 3)))]
        settings_kind, settings_fix = write_settings(rng, work_dir, books)
        arguments = list(rng.choice(ARGUMENT_LISTS))
        key_seed = rng.randint(1, 999999)
        setup = {"protocol": protocol, "seed": seed, "run": index, "settings": settings_kind, "books": books,
                 "arguments": arguments, "key seed": key_seed}
        config = {"timeout": timeout, "books": books,
                  "table_fixed": settings_fix is not False or fixes_table(arguments)}
        engine = Engine(engine_path, arguments, work_dir, os.path.join(root, "stderr.txt"), key_seed, sanitized)
        driver = (UciDriver if protocol == "uci" else XboardDriver)(rng, engine, config)
        failure = None
        try:
            driver.run()
            if not driver.exited:
                driver.finish()
        except EngineEnded:
            pass
        except Failure as f:
            failure = f
        except Exception:  # a fault of the fuzzer itself: reported as such, with the run's input
            failure = Failure("fuzzer error", traceback.format_exc().strip().replace("\n", "\n    "))
        finally:
            engine.kill()
        report = engine.sanitizer_report()
        if report:
            failure = Failure("sanitizer", report + (" (then %s: %s)" % (failure.kind, failure.detail) if failure else ""))
        path = None
        if failure or keep:
            path = save_failure(out_dir, "seed%s-run%d" % (seed, index), failure or Failure("none", "the run passed"),
                                engine, setup, work_dir)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return (index, protocol, failure.kind if failure else None, failure.detail if failure else "", path,
            time.monotonic() - started)


def is_sanitized(path):
    """Whether the engine is built with the address sanitizer (which takes no memory limit)."""
    try:
        with open(path, "rb") as f:
            return b"__asan_init" in f.read()
    except OSError:
        return False


def replay(engine_path, directory, settle):
    """Feeds a saved run's input to the engine again, each line at its second, in a copy of the
    run's work directory, and prints what the engine writes and how it ends. The input stays
    open `settle` seconds after its last line, as the fuzzer waited for an answer (the end of
    input itself ends a search)."""
    with open(os.path.join(directory, "run.txt")) as f:
        key_seed, arguments = f.read().split("\n")[:2]
    arguments = arguments.split("\t") if arguments else []
    lines = []
    with open(os.path.join(directory, "timed.txt"), encoding="latin-1") as f:
        for record in f:
            seconds, _, text = record.rstrip("\n").partition(" ")
            lines.append((float(seconds), text.encode("latin-1").decode("unicode_escape")))
    root = tempfile.mkdtemp(prefix="morvala-replay-")
    work_dir = os.path.join(root, "work")
    copy_work_dir(os.path.join(directory, "work"), work_dir)
    engine = Engine(engine_path, arguments, work_dir, os.path.join(root, "stderr.txt"), key_seed,
                    is_sanitized(engine_path))
    try:
        for seconds, text in lines + [(lines[-1][0] + settle if lines else settle, None)]:
            while engine.now() < seconds:
                line = engine.read(seconds - engine.now())
                if line is None:
                    break
                if line is not False:
                    print("%8.3f < %s" % (engine.now(), line))
            if text is None:
                break
            print("%8.3f > %s" % (engine.now(), text[:200]))
            if not engine.send(text, 10):
                break
        print("%8.3f > (end of input)" % engine.now())
        engine.close_input()
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            line = engine.read(deadline - time.monotonic())
            if line is None:
                break
            if line is not False:
                print("%8.3f < %s" % (engine.now(), line))
        status = engine.wait(1)
        print("exit status: %s" % ("still running after 10 s" if status is None else status))
    except Failure as f:
        print("%s: %s" % (f.kind, f.detail))
    finally:
        engine.kill()
        report = engine.sanitizer_report()
        if report:
            print("sanitizer: " + report)
        shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description="Runs the engine on seeded random protocol input and reports crashes, "
                                                 "hangs and illegal moves.")
    parser.add_argument("--engine", default=os.path.join(REPO, "build", "morvala"), help="the engine (build/morvala)")
    parser.add_argument("--runs", type=int, default=200, help="runs (200)")
    parser.add_argument("--seed", default="1", help="the seed of the random input (1)")
    parser.add_argument("--start", type=int, default=0, help="the number of the first run (0)")
    parser.add_argument("--protocol", choices=["xboard", "uci", "both"], default="both")
    parser.add_argument("--timeout", type=float, default=2.0,
                        help="seconds the engine has to answer isready or ping (2); searches get more")
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2),
                        help="runs at a time (half the cores)")
    parser.add_argument("--out", default=os.path.join(tempfile.gettempdir(), "morvala-fuzz"),
                        help="where the input of a failed run goes (/tmp/morvala-fuzz)")
    parser.add_argument("--verbose", action="store_true", help="a line for every run")
    parser.add_argument("--keep", action="store_true", help="saves the input of every run, not only of failed ones")
    parser.add_argument("--perft", nargs=2, metavar=("FEN", "DEPTH"),
                        help="prints the fuzzer's own perft count of FEN ('startpos' too) and exits")
    parser.add_argument("--legal", metavar="FEN", help="prints the fuzzer's legal moves of FEN, one a line, and exits")
    parser.add_argument("--replay", metavar="DIR", help="feeds the input a failed run saved in DIR to the engine again")
    args = parser.parse_args()
    if args.perft or args.legal:
        text = args.perft[0] if args.perft else args.legal
        try:
            position = parse_fen(START_FEN if text == "startpos" else text)
        except ValueError as e:
            print("bad FEN: %s" % e)
            return 2
        if args.perft:
            print("nodes %d" % perft(position, int(args.perft[1])))
        else:
            print("\n".join(sorted(legal_texts(position))))
        return 0
    args.engine = os.path.abspath(args.engine)  # each run starts it in a work directory of its own
    if not os.access(args.engine, os.X_OK):
        print("no engine at %s" % args.engine, file=sys.stderr)
        return 2
    if args.replay:
        replay(args.engine, args.replay, 2 * args.timeout)
        return 0
    if args.runs < 0 or args.jobs < 1 or args.timeout <= 0:
        parser.error("--runs, --jobs and --timeout must be positive")
    sanitized = is_sanitized(args.engine)
    jobs = [(args.engine, args.seed, index, args.protocol, args.timeout, args.out, sanitized, args.keep)
            for index in range(args.start, args.start + args.runs)]
    failures = {}
    started = time.monotonic()
    with ProcessPoolExecutor(max_workers=args.jobs) as pool:
        for index, protocol, kind, detail, path, seconds in pool.map(fuzz_run, jobs):
            if kind:
                failures.setdefault(kind, []).append(index)
                print("FAILURE run %d (%s, %.1f s): %s: %s\n  input: %s" % (index, protocol, seconds, kind, detail, path))
            elif args.verbose:
                print("run %d (%s, %.1f s): ok" % (index, protocol, seconds))
            sys.stdout.flush()
    for kind in sorted(failures):
        runs = failures[kind]
        print("%s: %d run%s (%s)" % (kind, len(runs), "" if len(runs) == 1 else "s",
                                     " ".join(map(str, runs[:10])) + (" ..." if len(runs) > 10 else "")))
    total = sum(len(r) for r in failures.values())
    if args.verbose:
        print("%.1f s for %d runs on %d jobs" % (time.monotonic() - started, args.runs, args.jobs))
    print("fuzz: %d run%s, %d failure%s" % (args.runs, "" if args.runs == 1 else "s", total, "" if total == 1 else "s"))
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main())
