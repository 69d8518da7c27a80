#!/usr/bin/env python3
"""Reads what the jobs of an xboard match left behind and prints MorVala's score, its Elo
difference, the losses on time, its time per move and every anomaly found.

Each job is a directory written by tools/xboard_match.sh: games.pgn, xboard's debug log
xboard-debug.log, xboard's own output xboard-output.txt, the engine's standard error
morvala-stderr.log and xboard's exit status in xboard-status. Its games are numbered from the
job's first game on, so that the jobs together make one match. MorVala must have run as xboard's
first engine ("first" in the debug log), started through the script's launcher, which writes a
"# morvala-launcher: ... status N" line into the engine's output when the engine process ends.

The player reported on is found by name in each game's White and Black tags (--engine-name), so
that in a match of two builds either one can be reported on once each has its own name.

Exit status: 0 when nothing but ordinary results (and, without --fail-on-time-loss, losses on
time) was found, 1 when there was an illegal move, a crash, a hang, an opening that was not
played, a game whose players the name cannot tell apart or, with --fail-on-time-loss, a loss on
time by MorVala (a failure), 2 when the input is unusable.
"""

import argparse
import math
import os
import re
import sys

# A thinking line, "depth score time nodes path": the engine is in the middle of a search.
THINKING_LINE = re.compile(r"^-?\d+ -?\d+ -?\d+ \d+( |$)")
# A later row of a thinking line's path: move texts only.
PATH_ROW = re.compile(r"^(\.?(0-0(-0)?|[a-h][1-8][-x][a-h][1-8][qrbn]?)( |$))+$")
# The engine's move, in its own text ("move  e2-e4 ", "move   0-0  ", "move  e7-e8q") or in
# coordinates ("move e2e4", "move e1g1", "move e7e8q").
MOVE_LINE = re.compile(r"^move\s+(0-0(-0)?|[a-h][1-8][-x]?[a-h][1-8][qrbn]?)\s*$")
LAUNCHER_EXIT = re.compile(r"# morvala-launcher: engine process exited with status (-?\d+)")
DEBUG_LINE = re.compile(r"^(\d+) ([<>])(first|second) ?: ?(.*)$")
COORDINATE_MOVE = re.compile(r"^[a-h][1-8][a-h][1-8][nbrqk]?$")
TIME_FORFEIT = re.compile(r"on time|time forfeit", re.I)
SIGNALS = {134: "SIGABRT", 136: "SIGFPE", 137: "SIGKILL", 139: "SIGSEGV", 143: "SIGTERM"}
# Two-sided 95 % quantile of the normal distribution.
Z95 = 1.959964


class Game:
    def __init__(self, number, headers, comment, result, moves, text):
        self.number = number  # in the whole match
        self.local = number  # in its job's PGN and debug log
        self.headers = headers
        self.comment = comment
        self.result = result
        self.moves = moves  # SAN, without move numbers, comments and check marks
        self.text = text  # the game as xboard saved it


class Job:
    def __init__(self, path, first, games):
        self.path = path
        self.first = first
        self.games = games


def san_moves(movetext):
    """The moves of a PGN move text, with check marks and annotations taken off and castling
    written with O."""
    text = re.sub(r"\{[^{}]*\}|;[^\n]*", " ", movetext)
    while re.search(r"\([^()]*\)", text):
        text = re.sub(r"\([^()]*\)", " ", text)
    text = re.sub(r"\b\d+\.(\.\.)?", " ", text)
    moves = []
    for token in text.split():
        if token in ("1-0", "0-1", "1/2-1/2", "*") or token.startswith("$"):
            continue
        token = token.rstrip("+#!?")
        if token.startswith("0-0"):
            token = token.replace("0", "O")
        if token:
            moves.append(token)
    return moves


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
        movetext = "\n".join(line for line in chunk.splitlines() if not line.startswith("["))
        flat = " ".join(movetext.split())
        m = re.search(r"\{([^{}]*)\}\s*(1-0|0-1|1/2-1/2|\*)\s*$", flat)
        if m:
            comment, result = m.group(1).strip(), m.group(2)
        else:
            r = re.search(r"(1-0|0-1|1/2-1/2|\*)\s*$", flat)
            comment, result = "", r.group(1) if r else headers.get("Result", "*")
        games.append(Game(len(games) + 1, headers, comment, result, san_moves(movetext),
                          chunk.strip() + "\n"))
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
    def __init__(self, engine_name, fail_on_time_loss):
        self.engine_name = engine_name
        self.fail_on_time_loss = fail_on_time_loss
        self.failures = []  # (kind, text): illegal move, crash, hang, ...
        self.notes = []  # reported, but not failures
        self.move_times = []  # (ms, share of the clock left, game number) per move of MorVala

    def fail(self, kind, text):
        self.failures.append((kind, text))

    def note(self, text):
        self.notes.append(text)

    def time_loss(self, text):
        if self.fail_on_time_loss:
            self.fail("loss on time", text)
        else:
            self.note(text)


def engine_colour(game, name):
    """The colour of the player that NAME names: the one whose White or Black tag is NAME (letter
    case and outer blanks aside), else the one whose tag contains it. "both" when the two tags
    match alike (two builds under one name cannot be told apart), None when neither does."""
    wanted = name.strip().lower()
    tags = {colour: game.headers.get(colour.capitalize(), "").strip().lower()
            for colour in ("white", "black")}
    for matches in (lambda tag: tag == wanted, lambda tag: wanted in tag):
        found = [colour for colour in ("white", "black") if matches(tags[colour])]
        if len(found) == 2:
            return "both"
        if found:
            return found[0]
    return None


def outcome(result, colour):
    if result == "1/2-1/2":
        return "draw"
    if result not in ("1-0", "0-1") or colour is None:
        return "unfinished"
    won = (result == "1-0") == (colour == "white")
    return "win" if won else "loss"


def analyse_segment(game, lines, colour, report):
    """Looks at what MorVala (xboard's "first") said and was told during one game, and takes
    the time of each of its moves: from the "time" command before it to the move."""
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
    clock_start, clock_left = None, None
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
            m = re.match(r"^time (\d+)$", word)
            if m:
                clock_start, clock_left = t, int(m.group(1)) * 10
            continue
        m = LAUNCHER_EXIT.search(text)
        if m:
            exit_status, exit_time = int(m.group(1)), t
            continue
        last_output = t
        recent.append(" ".join(text.split()))
        recent = recent[-4:]
        stripped = text.strip()
        if MOVE_LINE.match(stripped):
            last_move = t
            if clock_start is not None and clock_left > 0:
                used = t - clock_start
                report.move_times.append((used, used / clock_left, game.number))
            clock_start = None
        elif stripped.startswith("move "):
            last_move = t
            report.note("%s: MorVala's move line \"%s\" is in neither known form" % (tag, stripped))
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

    if TIME_FORFEIT.search(game.comment):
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
            report.time_loss("%s: MorVala lost on time in the middle of an iteration (%s); its "
                             "last lines: %s" % (tag, game.comment, " | ".join(recent)))
        elif on_move and not crashed:
            since_output = end_time - last_output if last_output is not None else None
            report.fail("hang", "%s: lost on time while MorVala was to move: no move in %.1f s "
                        "since its turn began%s; its last lines: %s" % (
                            tag, seconds(end_time - last_request),
                            "" if since_output is None else
                            ", last output %.1f s before the flag" % seconds(since_output),
                            " | ".join(recent) or "(none)"))
        elif not crashed:
            report.time_loss("%s: MorVala lost on time (%s)" % (tag, game.comment))


def elo(score):
    """The Elo difference that gives the expected score SCORE (0..1), infinite at 0 and 1."""
    if score <= 0.0:
        return -math.inf
    if score >= 1.0:
        return math.inf
    return -400.0 * math.log10(1.0 / score - 1.0)


def elo_interval(wins, draws, losses):
    """The Elo difference and its 95 % interval from the normal approximation of the trinomial
    result distribution: the mean score plus and minus 1.96 standard errors, the per-game
    variance taken from the games themselves and the bounds clamped to 0 and 100 %."""
    n = wins + draws + losses
    score = (wins + 0.5 * draws) / n
    variance = (wins * (1.0 - score) ** 2 + draws * (0.5 - score) ** 2
                + losses * score ** 2) / n
    margin = Z95 * math.sqrt(variance / n)
    low, high = max(0.0, score - margin), min(1.0, score + margin)
    return score, elo(score), elo(low), elo(high)


def elo_text(value):
    if math.isinf(value):
        return "+inf" if value > 0 else "-inf"
    rounded = round(value)
    return "%+d" % rounded if rounded else "0"


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    if len(ordered) % 2:
        return ordered[middle]
    return (ordered[middle - 1] + ordered[middle]) / 2.0


def opening_played(game, opening):
    """Whether GAME begins with every move of OPENING."""
    return game.moves[:len(opening)] == opening


def read_job_output(job, report):
    """The anomalies in xboard's output and in MorVala's standard error of one job."""
    prefix = "job %s: " % os.path.basename(job.path)
    try:
        for line in open(os.path.join(job.path, "xboard-output.txt"), encoding="utf-8",
                         errors="replace"):
            line = re.sub(r"^xboard:\s*", "", line.strip())
            if re.search(r"illegal|invalid move", line, re.I) and "second" in line:
                report.note("%sxboard, about the opponent: %s" % (prefix, line))
            elif re.search(r"illegal|invalid move", line, re.I):
                report.fail("illegal move", "%sxboard: %s" % (prefix, line))
            elif re.search(r"error", line, re.I) and "ALSA" not in line:
                report.note("%sxboard: %s" % (prefix, line))
    except OSError:
        pass
    try:
        text = open(os.path.join(job.path, "morvala-stderr.log"), encoding="utf-8",
                    errors="replace").read()
    except OSError:
        text = ""
    if re.search(r"AddressSanitizer|runtime error|LeakSanitizer|Segmentation|Aborted", text):
        tail = " | ".join(text.strip().splitlines()[-6:])
        report.fail("crash", "%sMorVala's standard error shows a fault: %s" % (prefix, tail))
    elif text.strip():
        report.note("%sMorVala wrote to standard error: %s"
                    % (prefix, " | ".join(text.strip().splitlines()[-3:])))


def job_timed_out(job):
    try:
        status = open(os.path.join(job.path, "xboard-status")).read().strip()
    except OSError:
        return False
    return status in ("124", "137")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--job", nargs=3, action="append", required=True,
                        metavar=("DIR", "FIRST", "GAMES"),
                        help="a job's directory, the number of its first game in the match and "
                             "the number of games it should have")
    parser.add_argument("--openings", default=None,
                        help="the openings file; game 2k-1 and 2k must begin with opening k, "
                             "counted from the offset on")
    parser.add_argument("--opening-offset", type=int, default=0,
                        help="openings skipped at the start of the file")
    parser.add_argument("--merged-pgn", default=None,
                        help="write the games of all jobs here, in match order")
    parser.add_argument("--engine-name", default="MorVala",
                        help="the player to report on: the one whose White or Black tag is this "
                             "name, else the one whose tag contains it (default MorVala); in "
                             "self-play give each build its own name (cutechess-cli's name=)")
    parser.add_argument("--odd-games", choices=("white", "black"), default="white",
                        help="the colour that player has in the odd games, the other in the even "
                             "ones (default white: xboard's first engine)")
    parser.add_argument("--fail-on-time-loss", action="store_true",
                        help="a loss on time by MorVala is a failure")
    args = parser.parse_args()

    jobs = []
    for path, first, games in args.job:
        if not first.isdigit() or not games.isdigit():
            parser.error("--job wants DIR FIRST GAMES, with numbers: %s %s %s"
                         % (path, first, games))
        jobs.append(Job(path, int(first), int(games)))
    openings = []
    if args.openings:
        openings = [game.moves for game in read_pgn(args.openings)]
        if not openings:
            print("match_report.py: no games in %s" % args.openings, file=sys.stderr)
            return 2

    report = Analysis(args.engine_name, args.fail_on_time_loss)
    merged = []
    wins = draws = losses = 0
    engine_flags = opponent_flags = 0
    opponent = None
    print("== games")
    for job in jobs:
        read_job_output(job, report)
        games = read_pgn(os.path.join(job.path, "games.pgn"))
        segments = split_debug_log(os.path.join(job.path, "xboard-debug.log"))
        for game in games:
            game.number = job.first + game.local - 1
            merged.append(re.sub(r'(?m)^\[Round "[^"]*"\]', '[Round "%d"]' % game.number,
                                 game.text, count=1))
            colour = engine_colour(game, args.engine_name)
            untold = colour == "both"
            if untold:
                report.fail("players not told apart", "game %d: White \"%s\" and Black \"%s\" "
                            "both match %s; give each side its own name" % (
                                game.number, game.headers.get("White"),
                                game.headers.get("Black"), args.engine_name))
                colour = None
            result = outcome(game.result, colour)
            other = "?"  # a game without the player has no opponent of it either
            if colour is not None:
                other = game.headers.get("Black" if colour == "white" else "White", "?")
                opponent = opponent or other
            opening_text = ""
            if openings:
                index = (args.opening_offset + (game.number - 1) // 2) % len(openings)
                opening_text = ", opening %d" % (index + 1)
                if not opening_played(game, openings[index]):
                    report.fail("opening not played", "game %d does not begin with opening %d "
                                "(%s) but with %s" % (
                                    game.number, index + 1, " ".join(openings[index]),
                                    " ".join(game.moves[:len(openings[index])]) or "nothing"))
            odd_colour = args.odd_games
            even_colour = "black" if odd_colour == "white" else "white"
            if colour is not None and colour != (odd_colour if game.number % 2 else even_colour):
                report.fail("wrong colours", "game %d: %s played %s, but plays %s in the odd "
                            "games and %s in the even ones" % (
                                game.number, args.engine_name, colour,
                                odd_colour.capitalize(), even_colour.capitalize()))
            print("game %d: %s as %s vs %s: %s {%s} -> %s%s" % (
                game.number, args.engine_name, colour or "?", other, game.result, game.comment,
                result, opening_text))
            wins += result == "win"
            draws += result == "draw"
            losses += result == "loss"
            if TIME_FORFEIT.search(game.comment) and result == "loss":
                engine_flags += 1
            elif TIME_FORFEIT.search(game.comment) and result == "win":
                opponent_flags += 1
            if colour is None and not untold:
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
            analyse_segment(game, segments.get(game.local, []), colour, report)

        timed_out = job_timed_out(job)
        if len(games) < job.games:
            report.fail("hang", "games %d to %d: the job stopped after %d of its %d games%s" % (
                job.first, job.first + job.games - 1, len(games), job.games,
                " (xboard was stopped by the overall timeout)" if timed_out else ""))
        elif timed_out:
            report.fail("hang", "games %d to %d: xboard did not exit by itself and was stopped "
                        "by the overall timeout" % (job.first, job.first + job.games - 1))

    if args.merged_pgn:
        with open(args.merged_pgn, "w", encoding="utf-8") as out:
            out.write("\n".join(merged))

    played = wins + draws + losses
    print()
    print("== score")
    print("%s vs %s: %d wins, %d draws, %d losses (%.1f of %d)" % (
        args.engine_name, opponent or "?", wins, draws, losses, wins + draws / 2.0, played))
    if played:
        score, diff, low, high = elo_interval(wins, draws, losses)
        print("score %.1f %%, Elo difference %s, 95 %% interval %s to %s" % (
            100.0 * score, elo_text(diff), elo_text(low), elo_text(high)))
    print("losses on time: %s %d, %s %d" % (args.engine_name, engine_flags, opponent or "opponent",
                                            opponent_flags))
    print()
    print("== time per move (%s, from the \"time\" command to its move)" % args.engine_name)
    if report.move_times:
        shares = [share for _, share, _ in report.move_times]
        share_max = max(report.move_times, key=lambda entry: entry[1])
        used_max = max(report.move_times, key=lambda entry: entry[0])
        print("%d moves: median %.1f %% of the clock left, largest %.1f %% (game %d); largest "
              "%.2f s (game %d)" % (len(shares), 100.0 * median(shares), 100.0 * share_max[1],
                                    share_max[2], seconds(used_max[0]), used_max[2]))
    else:
        print("no moves found in the debug logs")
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
    print("\nmatch OK: no illegal move, crash or hang%s" % (
        ", no loss on time" if args.fail_on_time_loss else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
