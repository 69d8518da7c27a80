// The opening book in play: the file the settings choose (book_file, else the default book when it
// is installed), opened again only when that choice changes, the hint and the "bk" listing.
#include "engine/opening_book.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/game.h"
#include "settings/settings.h"
#include "tables/book.h"

// The file the book was last opened from (or tried), and whether any choice was made yet; a
// choice that stays the same opens nothing again, so a bad file is reported once.
static char chosenBook[MAX_VALUE_LENGTH + 1];
static bool bookChosen;

// The default book: MORVALA_DEFAULT_BOOK when it is set (empty: no default book; the tests use
// it), else Debian's gnuchess-book file.
const char *DefaultBookFile() {
  const char *file = getenv("MORVALA_DEFAULT_BOOK");
  return file ? file : DEFAULT_BOOK_FILE;
}

// The book file the settings name: book_file, or the default book without one. The text is
// owned by the settings or the environment.
const char *BookFileInForce() { return bookFile[0] ? bookFile : DefaultBookFile(); }

// Opens the book the settings choose, or closes it when use_book is 0 or there is no file; a
// choice unchanged since the last call changes nothing. A default book that is not installed is
// no fault; any other file that cannot be used gives OpenBook's one line. The first call seeds
// the book's choice from the key seed, so that MORVALA_KEY_SEED repeats the book moves too.
void ApplyBookSettings() {
  static bool seeded;
  if (!seeded) SeedBookChoice(KeySeed());
  seeded = true;
  const char *wanted = useBook ? BookFileInForce() : "";
  if (bookChosen && !strcmp(wanted, chosenBook)) return;
  bookChosen = true;
  snprintf(chosenBook, sizeof chosenBook, "%s", wanted);
  CloseBook();
  if (!*wanted) return;
  if (!bookFile[0] && access(wanted, F_OK) != 0) return;  // no default book installed
  OpenBook(wanted);
}

// Switches the book on or off (use_book) without an announcement and opens or closes it.
void SetOwnBook(bool on) {
  useBook = on ? 1 : 0;
  ApplyBookSettings();
}

// Chooses the book file (book_file; "" for the default book) without an announcement and opens
// it when the book is on. Names longer than the settings' values are cut to that length.
void SetBookFileName(const char *file) {
  snprintf(bookFile, sizeof bookFile, "%s", file);
  ApplyBookSettings();
}

// The heaviest book move of the position on the board (the first of equal weights), as a hint;
// false when the book has none.
bool BookHint(Move &move) {
  BookMoves found;
  FindBookMoves(found);
  int best = -1;
  for (int i = 0; i < found.count; i++)
    if (best < 0 || found.moves[i].weight > found.moves[best].weight) best = i;
  if (best >= 0) move = found.moves[best].move;
  return best >= 0;
}
