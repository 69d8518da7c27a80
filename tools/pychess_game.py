#!/usr/bin/python3
"""One game of MorVala against fairymax, driven without a window through pychess's own engine
classes (Debian's pychess 1.0.3): pychess starts both engines, relays the moves and judges the
game, so every move MorVala sends must be one that pychess reads and accepts.

usage: tools/pychess_game.py [--engine PATH] [--minutes N] [--morvala white|black] [--protocol xboard|uci]
                             [--dir DIR]

The engine is copied into a fresh folder of DIR (pychess runs it in its own folder, so no
morvala.ini is read), pychess's settings and logs live in DIR too, and its log there shows every
line sent and received. With --protocol uci pychess talks to MorVala as a UCI engine (its
default style there is the strong one). The script prints the moves, the result and every anomaly; it exits
with 0 when the game finished by the rules with every move of MorVala accepted, 1 otherwise, 2
when the game could not be set up.
"""

import argparse
import asyncio
import logging
import os
import re
import shutil
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", default=os.path.join(
        os.environ.get("MORVALA_BUILD_DIR", os.path.join(REPO, "build")), "morvala"))
    parser.add_argument("--minutes", type=float, default=1.0, help="each side's clock")
    parser.add_argument("--morvala", choices=("white", "black"), default="white")
    parser.add_argument("--protocol", choices=("xboard", "uci"), default="xboard")
    parser.add_argument("--dir", default="/tmp/morvala-pychess")
    return parser.parse_args()


ARGS = parse_arguments()
if not os.access(ARGS.engine, os.X_OK):
    sys.exit("pychess_game.py: %s not found (run 'make' first)" % ARGS.engine)

# pychess reads and writes its settings, engine list and logs below the XDG folders: they go
# into the results folder, before pychess is imported.
shutil.rmtree(ARGS.dir, ignore_errors=True)
for sub in ("config", "data", "cache", "engine"):
    os.makedirs(os.path.join(ARGS.dir, sub))
os.environ["XDG_CONFIG_HOME"] = os.path.join(ARGS.dir, "config")
os.environ["XDG_DATA_HOME"] = os.path.join(ARGS.dir, "data")
os.environ["XDG_CACHE_HOME"] = os.path.join(ARGS.dir, "cache")
# pychess looks for the engines it knows, fairymax among them, on the search path.
if "/usr/games" not in os.environ.get("PATH", "").split(":"):
    os.environ["PATH"] = os.environ.get("PATH", "/usr/bin:/bin") + ":/usr/games"
ENGINE = os.path.join(ARGS.dir, "engine", "morvala")
shutil.copy(ARGS.engine, ENGINE)

import gi  # noqa: E402

gi.require_version("Gtk", "3.0")
from gi.repository import GLib  # noqa: E402

from pychess.System import conf  # noqa: E402
from pychess.System.Log import TaskFormatter  # noqa: E402
from pychess.Players.engineNest import discoverer  # noqa: E402
from pychess.Utils.GameModel import GameModel  # noqa: E402
from pychess.Utils.TimeModel import TimeModel  # noqa: E402
from pychess.Utils.const import (BLACK, BLACKWON, DEATH_REASONS, NORMALCHESS,  # noqa: E402
                                 WHITE, WHITEWON, WON_ADJUDICATION, WON_CALLFLAG, reprResult)
from pychess.Variants.normal import NormalBoard  # noqa: E402

LOG = os.path.join(ARGS.dir, "pychess.log")
handler = logging.FileHandler(LOG, encoding="utf-8")
handler.setFormatter(TaskFormatter(fmt="%(asctime)s.%(msecs)03d %(task)s %(levelname)s: "
                                   "%(message)s", datefmt="%H:%M:%S"))
logging.getLogger().addHandler(handler)
logging.getLogger().setLevel(logging.DEBUG)
logging.raiseExceptions = False  # pychess's own log file meets reentrant writes as it shuts down

conf.set("book_depth_max", 0)  # no book moves: the engines play from the first move

# The reasons pychess gives, by number, for the report.
REASONS = {value: name for name, value in vars(sys.modules["pychess.Utils.const"]).items()
           if re.match(r"(WON|DRAW|ABORTED|ADJOURNED)_|.*_DIED$|DISCONNECTED|UNKNOWN_REASON", name)
           and isinstance(value, int)}


def pump_glib(loop):
    """Lets GLib's default main context run every 10 ms alongside asyncio."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass
    loop.call_later(0.01, pump_glib, loop)


async def play():
    # Step 1. Both engines: MorVala registered by path, fairymax found by pychess itself.
    discoverer.addEngine("MorVala", ENGINE, ARGS.protocol, None, None)
    discovered = asyncio.Event()
    discoverer.connect("all_engines_discovered", lambda *_: discovered.set())
    discoverer.discover()
    await asyncio.wait_for(discovered.wait(), 120)
    morvala = discoverer.getEngineByName("MorVala")
    fairymax = next((e for e in discoverer.getEngines() if "fairy" in e["name"].lower()), None)
    if morvala is None or fairymax is None:
        print("pychess did not find %s" % ("MorVala" if morvala is None else "fairymax"))
        return 2
    # Step 2. The players and the game.
    seconds = int(ARGS.minutes * 60)
    colours = (morvala, fairymax) if ARGS.morvala == "white" else (fairymax, morvala)
    white = await discoverer.initPlayerEngine(colours[0], WHITE, 20, NORMALCHESS, seconds, 0)
    black = await discoverer.initPlayerEngine(colours[1], BLACK, 20, NORMALCHESS, seconds, 0)
    model = GameModel(TimeModel(seconds, 0), NormalBoard)
    model.setPlayers([white, black])
    ended = asyncio.Event()
    model.connect("game_ended", lambda *_: ended.set())
    started = time.time()
    model.start()
    await asyncio.wait_for(ended.wait(), 4 * seconds + 600)
    # Step 3. The report: each move as pychess understood it, the result and its reason.
    morvala_colour = WHITE if ARGS.morvala == "white" else BLACK
    moves = []
    for ply in range(model.lowply, model.ply):
        mover = model.getBoardAtPly(ply).color
        moves.append(("*" if mover == morvala_colour else "") + model.getMoveAtPly(ply).as_uci())
    print("MorVala plays %s against %s, %g minutes a side" % (ARGS.morvala, fairymax["name"],
                                                             ARGS.minutes))
    print("moves (MorVala's marked *): " + " ".join(moves))
    reason = REASONS.get(model.reason, str(model.reason))
    print("result %s (%s) after %d plies and %.0f s" % (reprResult[model.status], reason,
                                                      model.ply - model.lowply,
                                                      time.time() - started))
    anomalies = []
    log = open(LOG, encoding="utf-8", errors="replace").read()
    for pattern, what in (("ParsingError engine move", "an engine move pychess could not read"),
                          ("can't validate engine move", "an engine move pychess refused"),
                          ("illegal move", "an engine refused a move"),
                          ("InvalidMove", "an invalid move")):
        for line in log.splitlines():
            if pattern.lower() in line.lower():
                anomalies.append("%s: %s" % (what, line[:160]))
    if model.reason in DEATH_REASONS:
        anomalies.append("an engine died")
    if model.reason == WON_ADJUDICATION:
        anomalies.append("the game was adjudicated (pychess does so on a move it cannot accept)")
    if reprResult[model.status] == "*":
        anomalies.append("the game did not finish")
    if ARGS.protocol == "uci":
        # A best move after "stop" (a ponder search on the wrong move) is ignored by pychess: the
        # moves sent are those it took as played.
        sent = re.findall(r"^\S+ \('Morvala'[^)]*\) DEBUG: bestmove (\S+).*\n.*__parseLine: applied move=\1 ",
                          log, re.M | re.I)
    else:
        sent = re.findall(r"^\S+ \('Morvala'[^)]*\) DEBUG: move (\S+)$", log, re.M | re.I)
    mine = [m[1:] for m in moves if m.startswith("*")]
    if sent[:len(mine)] != mine:
        anomalies.append("MorVala's move lines %s differ from the moves played %s" % (sent, mine))
    print("MorVala sent %d move lines, all as played: %s" % (len(sent), sent[:len(mine)] == mine))
    lost = model.status == (BLACKWON if morvala_colour == WHITE else WHITEWON)
    if lost and model.reason == WON_CALLFLAG:
        print("note: MorVala lost on time (its clock, not a refused move, ended the game)")
    print("anomalies: " + ("; ".join(anomalies) if anomalies else "none"))
    print("pychess log: " + LOG)
    for player in (white, black):
        player.kill(model.reason)
    return 1 if anomalies else 0


def main():
    loop = asyncio.SelectorEventLoop()
    asyncio.set_event_loop(loop)
    loop.call_soon(pump_glib, loop)
    status = loop.run_until_complete(play())
    loop.run_until_complete(asyncio.sleep(1))  # the engines' "quit" goes out
    return status


if __name__ == "__main__":
    sys.exit(main())
