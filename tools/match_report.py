#!/usr/bin/env python3
"""Reads what an xboard match left behind (PGN, xboard's debug log, xboard's own output and the
engine's standard error) and prints MorVala's score and every anomaly found.

MorVala must have run as xboard's first engine ("first" in the debug log), started through the
launcher of tools/xboard_match.sh, which writes a "# morvala-launcher: ... status N" line into
the engine's output when the engine process ends.

Exit status: 0 when nothing but ordinary results and losses on time were found, 1 when there was
an illegal move, a crash or a hang (a failure), 2 when the input is unusable.
"""

import argparse
import re
import sys

# A thinking line, "depth score time nodes path": the engine is in the middle of a search.
THINKING_LINE = re.compile(r"^-?\d+ -?\d+ -?\d+ \d+( |$)")
# A later row of a thinking line's path: move texts only.
PATH_ROW = re.compile(r"^(\.?(0-0(-0)?|[a-h][1-8][-x][a-h][1-8][qrbn]?)( |$))+$")
LAUNCHER_EXIT = re.compile(r"# morvala-launcher: engine process exited with status (-?\d+)")
DEBUG_LINE = re.compile(r"^(\d+) ([<>])(first|second) ?: ?(.*)$")
COORDINATE_MOVE = re.compile(r"^[a-h][1-8][a-h][1-8][nbrqk]?$")
SIGNALS = {134: "SIGABRT", 136: "SIGFPE", 137: "SIGKILL", 139: "SIGSEGV", 143: "SIGTERM"}


class Game:
    def __init__(self, number, headers, comment, result):
        self.number = number
        self.headers = headers
        self.comment = comment
        self.result = result


def read_pgn(path):
    try:
        text = open(path, encoding="utf-8", errors="replace").read()
    except OSError:
        return []
    games = []
    for chunk in re.split(r"(?m)^(?=\[Event )", text):
        if not chunk.strip():
            continue
        headers = dict(re.findall(r'(?m)^\[(\w+) "(.*)"\]\s*$', chunk))
        movetext = " ".join(line for line in chunk.splitlines() if not line.startswith("["))
        movetext = " ".join(movetext.split())
        m = re.search(r"\{([^{}]*)\}\s*(1-0|0-1|1/2-1/2|\*)\s*$", movetext)
        if m:
            comment, result = m.group(1).strip(), m.group(2)
        else:
            r = re.search(r"(1-0|0-1|1/2-1/2|\*)\s*$", movetext)
            comment, result = "", r.group(1) if r else headers.get("Result", "*")
        games.append(Game(len(games) + 1, headers, comment, result))
    return games


def split_debug_log(path):
    """The lines of each game, from its "New game (n)" line up to the next one."""
    try:
        lines = open(path, encoding="utf-8", errors="replace").read().splitlines()
    except OSError:
        return {}
    segments, current = {}, None
    for line in lines:
        m = re.match(r"^New game \((\d+)\)", line)
        if m:
            current = int(m.group(1))
            segments[current] = []
        elif current is not None:
            segments[current].append(line)
    return segments


def seconds(ms):
    return ms / 1000.0


class Analysis:
    def __init__(self, engine_name):
        self.engine_name = engine_name
        self.failures = []  # (kind, text): illegal move, crash, hang
        self.notes = []  # reported, but not failures

    def fail(self, kind, text):
        self.failures.append((kind, text))

    def note(self, text):
        self.notes.append(text)


def engine_colour(game, name):
    if name.lower() in game.headers.get("White", "").lower():
        return "white"
    if name.lower() in game.headers.get("Black", "").lower():
        return "black"
    return None


def outcome(result, colour):
    if result == "1/2-1/2":
        return "draw"
    if result not in ("1-0", "0-1") or colour is None:
        return "unfinished"
    won = (result == "1-0") == (colour == "white")
    return "win" if won else "loss"


def analyse_segment(game, lines, colour, report):
    """Looks at what MorVala (xboard's "first") said and was told during one game."""
    tag = "game %d" % game.number
    last_time = 0
    end_index = len(lines)
    end_time = None
    events = []  # (time, direction, engine, text), up to the end of the game
    after_end = []  # the same after it
    for i, line in enumerate(lines):
        m = DEBUG_LINE.match(line)
        if m:
            last_time = int(m.group(1))
            event = (last_time, m.group(2), m.group(3), m.group(4))
            if end_index < len(lines):
                if end_time is None:
                    end_time = last_time
                after_end.append(event)
            else:
                events.append(event)
            continue
        if end_index == len(lines) and line.startswith("GameEnds("):
            end_index = i
        if end_index == len(lines) and re.search(r"illegal|invalid move", line, re.I):
            if "second" in line:
                report.note("%s: xboard, about the opponent: %s" % (tag, line.strip()))
            else:
                report.fail("illegal move", "%s: xboard: %s" % (tag, line.strip()))
    if end_time is None:
        end_time = last_time

    exit_status, exit_time, quit_sent, resigned = None, None, False, False
    last_request, last_move, last_output = None, None, None
    recent = []
    for t, direction, who, text in events:
        if who != "first":
            continue
        if direction == ">":
            word = text.strip()
            if word in ("go",) or COORDINATE_MOVE.match(word) or word.startswith("usermove "):
                last_request = t
            if word == "quit" or word.startswith("result"):
                quit_sent = True
            continue
        m = LAUNCHER_EXIT.search(text)
        if m:
            exit_status, exit_time = int(m.group(1)), t
            continue
        last_output = t
        recent.append(" ".join(text.split()))
        recent = recent[-4:]
        stripped = text.strip()
        if stripped.startswith("move "):
            last_move = t
        if stripped == "resign" or "claiming draw" in stripped:
            resigned = True
        if re.search(r"illegal", stripped, re.I):
            report.fail("illegal move", "%s: MorVala printed \"%s\" (xboard takes \"Illegal move\" "
                        "as a claim that the opponent's move was illegal)" % (tag, stripped))
        elif re.match(r"Error \((ambiguous move|illegal position|game too long)\)", stripped):
            report.fail("illegal move", "%s: MorVala rejected a move it was sent: \"%s\" (its "
                        "board is no longer the game's)" % (tag, stripped))
        elif stripped.startswith("Error"):
            report.note("%s: MorVala printed \"%s\"" % (tag, stripped))

    if exit_status is not None and not quit_sent:
        how = "status %d" % exit_status
        if exit_status in SIGNALS:
            how += " (%s)" % SIGNALS[exit_status]
        if resigned and exit_status == 0:
            report.note("%s: MorVala's process ended after it resigned or claimed a draw" % tag)
        else:
            report.fail("crash", "%s: MorVala's process exited during the game with %s at %.1f s"
                        % (tag, how, seconds(exit_time)))
    for t, direction, who, text in after_end:
        m = LAUNCHER_EXIT.search(text) if who == "first" and direction == "<" else None
        if m and int(m.group(1)) != 0:
            report.fail("crash", "%s: MorVala's process exited with status %s after the game"
                        % (tag, m.group(1)))

    comment = game.comment.lower()
    if "on time" in comment or "time forfeit" in comment or "forfeits on time" in comment:
        lost = outcome(game.result, colour) == "loss"
        if not lost:
            report.note("%s: the opponent lost on time (%s)" % (tag, game.comment))
            return
        on_move = last_request is not None and (last_move is None or last_request > last_move)
        crashed = exit_status is not None and not quit_sent and not resigned
        searching = bool(recent) and (THINKING_LINE.match(recent[-1]) is not None or (
            PATH_ROW.match(recent[-1]) is not None and any(THINKING_LINE.match(l) for l in recent)))
        if on_move and not crashed and searching:
            # The budget only decides whether the next iteration starts; one that has started
            # runs to its end, and may run past the clock. That is a loss on time, not a hang.
            report.note("%s: MorVala lost on time in the middle of an iteration (%s); its last "
                        "lines: %s" % (tag, game.comment, " | ".join(recent)))
        elif on_move and not crashed:
            since_output = end_time - last_output if last_output is not None else None
            report.fail("hang", "%s: lost on time while MorVala was to move: no move in %.1f s "
                        "since its turn began%s; its last lines: %s" % (
                            tag, seconds(end_time - last_request),
                            "" if since_output is None else
                            ", last output %.1f s before the flag" % seconds(since_output),
                            " | ".join(recent) or "(none)"))
        elif not crashed:
            report.note("%s: MorVala lost on time (%s)" % (tag, game.comment))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pgn", required=True)
    parser.add_argument("--debug-log", required=True)
    parser.add_argument("--xboard-output", default=None)
    parser.add_argument("--engine-stderr", default=None)
    parser.add_argument("--engine-name", default="MorVala")
    parser.add_argument("--games", type=int, required=True, help="games the match should have")
    parser.add_argument("--timed-out", action="store_true",
                        help="xboard was stopped by the overall timeout")
    args = parser.parse_args()

    report = Analysis(args.engine_name)
    games = read_pgn(args.pgn)
    segments = split_debug_log(args.debug_log)

    if args.xboard_output:
        try:
            for line in open(args.xboard_output, encoding="utf-8", errors="replace"):
                line = re.sub(r"^xboard:\s*", "", line.strip())
                if re.search(r"illegal|invalid move", line, re.I) and "second" in line:
                    report.note("xboard, about the opponent: %s" % line)
                elif re.search(r"illegal|invalid move", line, re.I):
                    report.fail("illegal move", "xboard: %s" % line)
                elif re.search(r"error", line, re.I) and "ALSA" not in line:
                    report.note("xboard: %s" % line)
        except OSError:
            pass
    if args.engine_stderr:
        try:
            text = open(args.engine_stderr, encoding="utf-8", errors="replace").read()
        except OSError:
            text = ""
        if re.search(r"AddressSanitizer|runtime error|LeakSanitizer|Segmentation|Aborted", text):
            tail = " | ".join(text.strip().splitlines()[-6:])
            report.fail("crash", "MorVala's standard error shows a fault: %s" % tail)
        elif text.strip():
            report.note("MorVala wrote to standard error: %s"
                        % " | ".join(text.strip().splitlines()[-3:]))

    wins = draws = losses = 0
    opponent = None
    print("== games")
    for game in games:
        colour = engine_colour(game, args.engine_name)
        result = outcome(game.result, colour)
        other = game.headers.get("Black" if colour == "white" else "White", "?")
        opponent = opponent or other
        print("game %d: %s as %s vs %s: %s {%s} -> %s" % (
            game.number, args.engine_name, colour or "?", other, game.result, game.comment,
            result))
        wins += result == "win"
        draws += result == "draw"
        losses += result == "loss"
        if colour is None:
            report.fail("crash", "game %d: %s is not among the players %s / %s" % (
                game.number, args.engine_name, game.headers.get("White"),
                game.headers.get("Black")))
        if re.search(r"illegal|invalid move", game.comment, re.I):
            by_engine = result == "loss"
            text = "game %d: %s (%s)" % (game.number, game.comment,
                                         "MorVala's fault" if by_engine else "by the opponent")
            if by_engine:
                report.fail("illegal move", text)
            else:
                report.note(text)
        if re.search(r"error (reading|writing)", game.comment, re.I):
            if "first" in game.comment:
                report.fail("crash", "game %d: %s (MorVala is the first program)"
                            % (game.number, game.comment))
            else:
                report.note("game %d: the opponent failed: %s" % (game.number, game.comment))
        if game.result == "*":
            report.fail("hang", "game %d did not finish: %s" % (game.number, game.comment))
        analyse_segment(game, segments.get(game.number, []), colour, report)

    if len(games) < args.games:
        report.fail("hang", "the match stopped after %d of %d games%s" % (
            len(games), args.games,
            " (xboard was stopped by the overall timeout)" if args.timed_out else ""))
    elif args.timed_out:
        report.fail("hang", "xboard did not exit by itself and was stopped by the overall timeout")

    print()
    print("== score")
    print("%s vs %s: %d wins, %d draws, %d losses (%.1f of %d)" % (
        args.engine_name, opponent or "?", wins, draws, losses, wins + draws / 2.0,
        wins + draws + losses))
    print()
    print("== anomalies")
    if not report.failures and not report.notes:
        print("none")
    for kind, text in report.failures:
        print("FAILURE (%s): %s" % (kind, text))
    for text in report.notes:
        print("note: %s" % text)
    if report.failures:
        kinds = sorted(set(kind for kind, _ in report.failures))
        print("\nmatch FAILED: %s" % ", ".join(kinds))
        return 1
    print("\nmatch OK: no illegal move, crash or hang")
    return 0


if __name__ == "__main__":
    sys.exit(main())
