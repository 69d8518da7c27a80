// The UCI front end, chosen when the first command is "uci": its command loop, the table of
// its options and the position the GUI sets up. Its output goes through uci_io.cpp, so that
// nothing but UCI reaches the GUI.
#include "uci/uci.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "board/perft.h"
#include "classic/ordering.h"
#include "classic/transposition.h"
#include "engine/display.h"
#include "engine/game.h"
#include "engine/network.h"
#include "engine/opening_book.h"
#include "engine/strength.h"
#include "settings/settings.h"
#include "strong/nnue.h"
#include "strong/request.h"
#include "strong/skill.h"
#include "strong/threads.h"

static const char *const SETTINGS_FILE = "morvala.ini";

static int32_t uciPonder;
static int32_t uciKeepMethod;  // Table keep method: 0 New, 1 Big1, 2 BigAll, 3 Deep, 4 Old

// The position the GUI set up last: its start (the initial position or a FEN) and the moves
// played from it, so that a new game's set-up can put it back.
static bool positionFromFen;
static char positionFen[INPUT_LINE_SIZE];
static Move positionMoves[MAX_PLAYED_PLY];
static int nrPositionMoves;
static bool gameStale = true;  // options changed or a new game began: the engine starts again

// The words of the command line being handled.
static char wordText[INPUT_LINE_SIZE];
static char *words[UCI_MAX_WORDS];

// How the GUI shows an option.
enum UciOptionKind { UCI_SPIN, UCI_CHECK, UCI_COMBO, UCI_BUTTON, UCI_STRING };

// One option: its name, kind and range (a combo's choices), where its value lives (a text
// option's is the settings key's own text), and the settings key it hands its value to (null
// for the front end's own options); `restarts` marks
// an option whose new value needs the engine set up again before the next search.
struct UciOption {
  const char *name;
  UciOptionKind kind;
  int32_t minimum, maximum;
  int32_t *value;
  const char *key;
  const char *const *choices;
  bool restarts;
};

static const char *const styleChoices[] = {"classic", "strong", nullptr};
static const char *const keepChoices[] = {"New", "Big1", "BigAll", "Deep", "Old", nullptr};
static int32_t clearHashPresses;
static int32_t uciChess960;

// The options, in the order the "uci" answer lists them; the README and the manual page
// describe each one.
static const UciOption uciOptions[] = {
    {"Hash", UCI_SPIN, 1, 4096, &uciHashMb, nullptr, nullptr, true},
    {"Clear Hash", UCI_BUTTON, 0, 0, &clearHashPresses, nullptr, nullptr, false},
    {"Style", UCI_COMBO, 0, 1, &uciStrongStyle, nullptr, styleChoices, true},
    {"Ponder", UCI_CHECK, 0, 1, &uciPonder, nullptr, nullptr, false},
    {"MultiPV", UCI_SPIN, 1, MAX_MULTI_PV, &uciMultiPv, nullptr, nullptr, false},
    {"Move Overhead", UCI_SPIN, 0, 5000, &uciMoveOverheadMs, nullptr, nullptr, false},
    {"Threads", UCI_SPIN, 1, MAX_THREADS_SETTING, &strongThreads, "strong_threads", nullptr, false},
    {"OwnBook", UCI_CHECK, 0, 1, &useBook, "use_book", nullptr, false},
    {"Book File", UCI_STRING, 0, 0, nullptr, "book_file", nullptr, false},
    {"Use NNUE", UCI_CHECK, 0, 1, &useNnue, nullptr, nullptr, false},
    {"EvalFile", UCI_STRING, 0, 0, nullptr, nullptr, nullptr, false},
    {"UCI_LimitStrength", UCI_CHECK, 0, 1, &limitStrength, nullptr, nullptr, false},
    {"UCI_Elo", UCI_SPIN, STRENGTH_ELO_MIN, STRENGTH_ELO_MAX, &strengthElo, nullptr, nullptr, false},
    {"Skill Level", UCI_SPIN, 0, SKILL_LEVEL_MAX, &skillLevel, nullptr, nullptr, false},
    {"UCI_ShowWDL", UCI_CHECK, 0, 1, &uciShowWdl, nullptr, nullptr, false},
    {"Show statistics", UCI_CHECK, 0, 1, &showHashStats, "show_hash_stats", nullptr, false},
    {"Show material", UCI_CHECK, 0, 1, &showMaterialDif, "show_material_dif", nullptr, false},
    {"Castling incentive", UCI_SPIN, -16000, 16000, &castlingIncentiveValue, "castling_incentive", nullptr, true},
    {"Table keep method", UCI_COMBO, 0, 4, &uciKeepMethod, nullptr, keepChoices, true},
    {"Pawn value", UCI_SPIN, 0, 16000, &middleValue[0], "pawn_value", nullptr, true},
    {"Knight value", UCI_SPIN, 0, 16000, &middleValue[1], "knight_value", nullptr, true},
    {"Bishop value", UCI_SPIN, 0, 16000, &middleValue[2], "bishop_value", nullptr, true},
    {"Rook value", UCI_SPIN, 0, 16000, &middleValue[3], "rook_value", nullptr, true},
    {"Queen value", UCI_SPIN, 0, 16000, &middleValue[4], "queen_value", nullptr, true},
    {"Pawn value endgame", UCI_SPIN, 0, 16000, &endgameValue[0], "pawn_value_endgame", nullptr, true},
    {"Knight value endgame", UCI_SPIN, 0, 16000, &endgameValue[1], "knight_value_endgame", nullptr, true},
    {"Bishop value endgame", UCI_SPIN, 0, 16000, &endgameValue[2], "bishop_value_endgame", nullptr, true},
    {"Rook value endgame", UCI_SPIN, 0, 16000, &endgameValue[3], "rook_value_endgame", nullptr, true},
    {"Queen value endgame", UCI_SPIN, 0, 16000, &endgameValue[4], "queen_value_endgame", nullptr, true},
    {"UCI_Chess960", UCI_CHECK, 0, 1, &uciChess960, nullptr, nullptr, false},
};
constexpr int NR_UCI_OPTIONS = sizeof uciOptions / sizeof uciOptions[0];

// The values the GUI chose for the options that hand theirs to a settings key, put back after
// the settings file is read again.
static int32_t chosenValue[NR_UCI_OPTIONS];
static bool isChosen[NR_UCI_OPTIONS];
static char chosenBookFile[MAX_VALUE_LENGTH + 1];  // Book File's text, when isChosen

static int SplitWords(const char *line);
static void SendOptions();
static void ApplySettingOption(int i, int32_t value);
static void KeepMethodFromSettings();
static void StartUciGame(bool showSettings);
static void SetUpKeptPosition();
static void PositionCommand(int nrWords);
static void SetOptionCommand(int nrWords);
static void SendText(const char *text);
static void DisplayCommand();
static void EvalCommand();
static bool KeepChess960Style(const UciOption &option, int32_t value);

// Splits a command line into blank-separated words (in `words`); returns their count.
static int SplitWords(const char *line) {
  snprintf(wordText, sizeof wordText, "%s", line);
  int n = 0;
  char *rest = nullptr;
  for (char *w = strtok_r(wordText, " \t\r\n\f\v", &rest); w && n < UCI_MAX_WORDS;
       w = strtok_r(nullptr, " \t\r\n\f\v", &rest))
    words[n++] = w;
  return n;
}

// The keep method the settings file chose: the first of its switches that is on.
static void KeepMethodFromSettings() {
  int32_t *switches[5] = {&useKeepNew, &useKeepBig1, &useKeepBigAll, &useKeepDeep, &useKeepOld};
  uciKeepMethod = 0;
  for (int i = 4; i >= 0; i--)
    if (*switches[i]) uciKeepMethod = i;
}

// Hands the value of option i to its settings key (or, for the keep method, to the switches).
static void ApplySettingOption(int i, int32_t value) {
  const UciOption &option = uciOptions[i];
  if (option.value == &uciKeepMethod) {
    int32_t *switches[5] = {&useKeepNew, &useKeepBig1, &useKeepBigAll, &useKeepDeep, &useKeepOld};
    for (int k = 0; k < 5; k++) *switches[k] = k == value;
    uciKeepMethod = value;
    return;
  }
  if (option.kind == UCI_STRING) {
    SetBookFileName(chosenBookFile);
    return;
  }
  char text[16];
  snprintf(text, sizeof text, "%d", (int)value);
  ApplyKey(option.key, text);
  *option.value = value;  // a switch's 0 counts too
  if (option.value == &useBook) ApplyBookSettings();
}

// The engine set up again for a game: the settings file, the options the GUI chose over it,
// the table of the style in use at the size of Hash (the other style's kept small), and the
// position the GUI set up last. The notices of the settings file are kept for the GUI when
// `showSettings`, those of the set-up are dropped but for the line of a table smaller than asked.
static void StartUciGame(bool showSettings) {
  ReadSettings(SETTINGS_FILE);
  if (!showSettings) DropUciNotices();
  long kept = UciNoticeMark();
  for (int i = 0; i < NR_UCI_OPTIONS; i++)
    if (isChosen[i]) ApplySettingOption(i, chosenValue[i]);
  KeepMethodFromSettings();
  ApplyBookSettings();
  strongPlay = uciStrongStyle;  // Style decides under UCI, not the file
  hashSizeUnset = 0;
  requestedTtBits = uciStrongStyle ? MIN_UCI_TABLE_BITS : TableBitsForMemory(uciHashMb);
  if (!uciStrongStyle) PrepareUciStrongState(true);  // the strong table goes before the classic one grows
  InitialiseGame(KeySeed(), nullptr);
  SetUpKeptPosition();
  gameStale = false;
  DropUciNoticesAfter(kept);  // the set-up's own lines go
  if (tableNotice[0]) printf("%s\n", tableNotice);  // a table smaller than asked is still said
  PrepareUciStrongState(true);  // after the classic table has shrunk
}

// Puts the kept position back on the board: its start and its moves.
static void SetUpKeptPosition() {
  ResetPosition();
  if (!positionFromFen || !SetupFen(positionFen)) SetupStartPosition();
  for (int i = 0; i < nrPositionMoves; i++) MakeMove(positionMoves[i]);
}

// "uci": the engine's name and author, its options with the values in force, "uciok".
static void SendOptions() {
  UciSend("id name MorVala %s", engineVersion);
  UciSend("id author Dravik");
  for (const UciOption &option : uciOptions) {
    switch (option.kind) {
      case UCI_SPIN:
        UciSend("option name %s type spin default %d min %d max %d", option.name, (int)*option.value,
                (int)option.minimum, (int)option.maximum);
        break;
      case UCI_CHECK:
        UciSend("option name %s type check default %s", option.name, *option.value ? "true" : "false");
        break;
      case UCI_COMBO: {
        char text[256];
        int n = snprintf(text, sizeof text, "option name %s type combo default %s", option.name,
                         option.choices[*option.value]);
        for (int c = 0; option.choices[c] && n < (int)sizeof text; c++)
          n += snprintf(text + n, sizeof text - n, " var %s", option.choices[c]);
        UciSend("%s", text);
        break;
      }
      case UCI_BUTTON:
        UciSend("option name %s type button", option.name);
        break;
      case UCI_STRING:  // the book file or the network in force, "<empty>" for none
        if (!option.key)
          UciSend("option name %s type string default %s", option.name, *EvalFileInForce() ? EvalFileInForce() : "<empty>");
        else
          UciSend("option name %s type string default %s", option.name, *BookFileInForce() ? BookFileInForce() : "<empty>");
        break;
    }
  }
  UciSend("uciok");
}

// Reads an option's value text: a number within the range, true or false, or one of the
// choices (letter case aside). False when the text is none of them.
static bool ReadOptionValue(const UciOption &option, const char *text, int32_t *value) {
  switch (option.kind) {
    case UCI_SPIN: {
      const char *end;
      int64_t v = DecimalValue(text, &end);
      if (end == text || *end || v < option.minimum || v > option.maximum) return false;
      *value = (int32_t)v;
      return true;
    }
    case UCI_CHECK:
      if (!strcasecmp(text, "true") || !strcasecmp(text, "false")) {
        *value = !strcasecmp(text, "true");
        return true;
      }
      return false;
    case UCI_COMBO:
      for (int c = 0; option.choices[c]; c++)
        if (!strcasecmp(text, option.choices[c])) {
          *value = c;
          return true;
        }
      return false;
    case UCI_BUTTON:
    case UCI_STRING:
      return true;
  }
  return false;
}

// Chess960 is played in the strong style only: UCI_Chess960 on puts Style on strong, and Style
// classic is refused while it is on, each with an info string. False when the value is refused.
static bool KeepChess960Style(const UciOption &option, int32_t value) {
  if (option.value == &uciStrongStyle && !value && chess960) {
    UciSend("info string the classic style does not play Chess960: Style stays strong while UCI_Chess960 is on");
    return false;
  }
  if (option.value != &uciChess960) return true;
  chess960 = value != 0;
  if (chess960 && !uciStrongStyle) {
    uciStrongStyle = 1;
    gameStale = true;
    UciSend("info string the classic style does not play Chess960: Style is strong now");
  }
  return true;
}

// "setoption name NAME [value VALUE]": the name (of one or more words, letter case aside) up
// to the word "value", the value the rest. An unknown name or a value that does not fit is
// refused with an info string and changes nothing.
static void SetOptionCommand(int nrWords) {
  // Step 1. The name and the value, each as its words joined by single blanks.
  char name[INPUT_WORD_SIZE] = "", value[INPUT_WORD_SIZE] = "";
  int i = 1;
  if (i < nrWords && !strcasecmp(words[i], "name")) i++;
  bool hasValue = false;
  for (; i < nrWords; i++) {
    if (!strcasecmp(words[i], "value")) {
      hasValue = true;
      continue;
    }
    char *target = hasValue ? value : name;
    size_t n = strlen(target);
    snprintf(target + n, INPUT_WORD_SIZE - n, "%s%s", n ? " " : "", words[i]);
  }
  // Step 2. The option.
  int found = -1;
  for (int k = 0; k < NR_UCI_OPTIONS; k++)
    if (!strcasecmp(name, uciOptions[k].name)) found = k;
  if (found < 0) {
    UciSend("info string unknown option: %s", *name ? name : "(no name)");
    return;
  }
  const UciOption &option = uciOptions[found];
  int32_t v = 0;
  if ((option.kind != UCI_BUTTON && !hasValue) || !ReadOptionValue(option, value, &v)) {
    UciSend("info string option %s: bad value '%s'", option.name, value);
    return;
  }
  // Step 3. The value takes effect.
  if (option.kind == UCI_BUTTON) {
    ClearTranspositionTable();
    PrepareUciStrongState(true);
    UciSend("info string the tables are cleared");
    return;
  }
  if (option.kind == UCI_STRING && !option.key) {  // EvalFile: the network, or why it stays
    char error[NNUE_NAME_SIZE + 256];
    if (LoadEvalFile(value, error, sizeof error))
      UciSend("info string evaluating with the network %s", EvalFileInForce());
    else
      UciSend("info string %s", error);
    return;
  }
  if (!KeepChess960Style(option, v)) return;
  if (option.kind == UCI_STRING) {  // "<empty>" or no text: the default book
    bool none = !strcasecmp(value, "<empty>") || !strcmp(value, DefaultBookFile());
    snprintf(chosenBookFile, sizeof chosenBookFile, "%s", none ? "" : value);
  }
  if (option.key || option.value == &uciKeepMethod) {
    chosenValue[found] = v;
    isChosen[found] = true;
    ApplySettingOption(found, v);
  } else {
    *option.value = v;
  }
  if (option.restarts) gameStale = true;
}

// Sets the engine up again if an option or a new game asked for it (the position stays). The
// notices of the settings file and the tables were shown at the start and are not repeated.
static void EnsureUciGame() {
  if (!gameStale) return;
  UciFlushNotices();
  StartUciGame(false);
}

// "position startpos|fen FEN [moves M...]". A FEN that is refused, or more moves than the game
// record holds, leaves the last position; the moves are played up to the first one that is not
// legal, which is refused with its reason, and the position reached before it stays.
static void PositionCommand(int nrWords) {
  EnsureUciGame();
  // Step 1. The start: the initial position or a FEN of the words up to "moves".
  int i = 1;
  char fen[INPUT_LINE_SIZE] = "";
  bool fromFen = false;
  if (i < nrWords && !strcmp(words[i], "startpos")) {
    i++;
  } else if (i < nrWords && !strcmp(words[i], "fen")) {
    fromFen = true;
    size_t n = 0;
    for (i++; i < nrWords && strcmp(words[i], "moves"); i++)
      n += snprintf(fen + n, sizeof fen - n, "%s%s", n ? " " : "", words[i]);
  } else {
    UciSend("info string position needs startpos or fen");
    return;
  }
  if (i < nrWords && strcmp(words[i], "moves")) {
    UciSend("info string position: 'moves' expected, not '%s'; the position stays", words[i]);
    return;
  }
  int nrMoves = i < nrWords ? nrWords - i - 1 : 0;
  if (nrMoves > MAX_PLAYED_PLY) {  // refused whole: no part of it could be the game
    UciSend("info string Error (game too long): %d moves, more than the %d plies of the game record; the "
            "previous position stays",
            nrMoves, MAX_PLAYED_PLY);
    return;
  }
  const char *why = nullptr;
  if (fromFen) {
    if (!SetupFen(fen, &why)) {
      UciSend("info string bad FEN (%s): %s; the position stays", why, fen);
      return;
    }
    ClearHistory();
    snprintf(positionFen, sizeof positionFen, "%s", fen);
  } else {
    ResetPosition();
    SetupStartPosition();
  }
  positionFromFen = fromFen;
  nrPositionMoves = 0;
  // Step 2. The moves.
  for (i++; i < nrWords; i++) {
    Move move;
    why = ReadUciMove(words[i], move);
    if (why) {
      UciSend("info string illegal move %s (%s); the position before it stays", words[i], why);
      return;
    }
    MakeMove(move);
    positionMoves[nrPositionMoves++] = move;
  }
}

// "go perft N": the leaf count of the legal move tree N plies deep from the position set up, one
// line per move ("e2e4: 20"), then an empty line and "Nodes searched: N". Depths from 1 to
// MAX_PERFT_DEPTH; another is refused with a line that says so. The lines that come meanwhile
// are heard as during a search: "stop" or "quit" ends the count, without its total.
static void PerftCommand(int nrWords) {
  static const int MAX_PERFT_DEPTH = 20;
  char *end = nullptr;
  long depth = nrWords == 3 ? strtol(words[2], &end, 10) : 0;
  if (nrWords != 3 || *end || depth < 1 || depth > MAX_PERFT_DEPTH) {
    UciSend("info string go perft needs one depth from 1 to %d", MAX_PERFT_DEPTH);
    return;
  }
  StartUciStopTest();
  bool stopped = false;
  uint64_t total = PerftDivide((int)depth, [](const Move &move, uint64_t leaves, void *) {
    char text[6];
    WriteUciMove(move, text);
    UciSend("%s: %llu", text, (unsigned long long)leaves);
  }, [](void *context) { return *(bool *)context = IsUciStopWanted(); }, &stopped);
  if (stopped) {
    UciSend("info string go perft stopped");
    return;
  }
  UciSend("%s", "");
  UciSend("Nodes searched: %llu", (unsigned long long)total);
}

// Sends a text of lines, each as a line of its own.
static void SendText(const char *text) {
  for (const char *line = text; *line;) {
    const char *end = strchr(line, '\n');
    int length = end ? (int)(end - line) : (int)strlen(line);
    UciSend("%.*s", length, line);
    line += length + (end ? 1 : 0);
  }
}

// "d": the board of the position set up, its FEN and its key.
static void DisplayCommand() {
  EnsureUciGame();
  char text[DISPLAY_TEXT_SIZE];
  WritePositionDisplay(text);
  SendText(text);
}

// "eval": the strong style's evaluation of the position set up, term by term.
static void EvalCommand() {
  EnsureUciGame();
  EvalReport report;
  if (const char *fault = EvaluateForReport(report)) {
    UciSend("info string no evaluation: %s", fault);
    return;
  }
  char text[DISPLAY_TEXT_SIZE];
  WriteEvalReport(report, text);
  SendText(text);
}

// The loop of the UCI front end: the answer to "uci" first, then one command line after
// another until "quit" or the end of input; returns the process's exit status.
int UciLoop() {
  if (chosenStyle >= 0) uciStrongStyle = chosenStyle;  // --style: the Style option's default
  StartUciOutput();
  StartUciGame(true);
  HoldUciNotices(true);
  SendOptions();
  HoldUciNotices(false);
  for (;;) {
    UciFlushNotices();
    if (!ReadInputLine(inputLine)) break;
    int n = SplitWords(inputLine);
    if (n == 0) continue;
    const char *command = words[0];
    if (!strcmp(command, "quit")) break;
    if (!strcmp(command, "uci")) SendOptions();
    else if (!strcmp(command, "isready")) {
      EnsureUciGame();  // the tables are made and cleared before the GUI hears that all is ready
      UciSend("readyok");
    }
    else if (!strcmp(command, "ucinewgame")) gameStale = true;
    else if (!strcmp(command, "setoption")) SetOptionCommand(n);
    else if (!strcmp(command, "position")) PositionCommand(n);
    else if (!strcmp(command, "d")) DisplayCommand();
    else if (!strcmp(command, "eval")) EvalCommand();
    else if (!strcmp(command, "go") && n >= 2 && !strcmp(words[1], "perft")) {
      EnsureUciGame();
      PerftCommand(n);
    } else if (!strcmp(command, "go")) {
      EnsureUciGame();
      UciGo(words, n);
      WaitForHelperThreads();  // the best move is out: now the helper threads of its search end
    } else if (!strcmp(command, "stop") || !strcmp(command, "ponderhit") || !strcmp(command, "debug") ||
               !strcmp(command, "register")) {
      // no search runs: nothing to stop or to put on the clock; no debug output, no registration
    } else {
      UciSend("info string unknown command: %.200s", command);
    }
  }
  UciFlushNotices();
  return 0;
}
