#!/usr/bin/env python3
"""Measures how long the engine takes for each of its first replies under a time control.

Usage: tools/move_times.py ENGINE MOVES MINUTES [REPLIES]

The engine plays Black at `level MOVES MINUTES 0`; White's moves come from a second copy of the
same engine searching to depth 2. Before each of its replies the engine gets `time` and `otim`
as xboard sends them, both clocks at the engine's own clock (equal clocks). Prints one row per
reply: its number, the seconds it took and the clock left after it.
"""
import subprocess
import sys
import time


def start(path):
    p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    return p


def send(p, text):
    p.stdin.write(text)
    p.stdin.flush()


def read_move(p):
    while True:
        line = p.stdout.readline()
        if not line:
            raise SystemExit("the engine ended")
        if line.startswith("move "):
            return line.split()[1]


def main():
    engine, moves, minutes = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    replies = int(sys.argv[4]) if len(sys.argv) > 4 else 10
    tested, white = start(engine), start(engine)
    clock = minutes * 60.0
    send(tested, "xboard\nprotover 2\nnew\nlevel %d %g 0\nnopost\n" % (moves, minutes))
    send(white, "xboard\nprotover 2\nnew\nnopost\nsd 2\nwhite\ngo\n")
    total = 0.0
    print("reply  seconds  clock left")
    for n in range(1, replies + 1):
        w = read_move(white)
        cs = int(clock * 100)
        started = time.monotonic()
        send(tested, "time %d\notim %d\n%s\n" % (cs, cs, w))
        b = read_move(tested)
        used = time.monotonic() - started
        clock -= used
        total += used
        print("%5d  %7.2f  %10.2f" % (n, used, clock))
        send(white, b + "\n")
    print("total  %7.2f" % total)
    for p in (tested, white):
        send(p, "quit\n")
        p.wait()


if __name__ == "__main__":
    main()
