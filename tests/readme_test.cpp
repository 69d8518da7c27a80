// The README's examples checked against the engine: its move lines, its memory sizes, and a
// tools list that describes each tool once.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "classic/transposition.h"
#include "support.h"

namespace {

std::string ReadReadme() {
  std::ifstream in(std::string(MORVALA_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Every `move ...` example is a move line as the engine writes it, in coordinates, and the
// engine's own move line has that form.
TEST(Readme, MoveLinesAreInCoordinates) {
  std::string readme = ReadReadme();
  ASSERT_FALSE(readme.empty());
  const std::regex example("`(move [^`]*)`");
  const std::regex line("move [a-h][1-8][a-h][1-8][qrbn]?");
  int examples = 0;
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), example); it != std::sregex_iterator(); ++it) {
    examples++;
    EXPECT_TRUE(std::regex_match((*it)[1].str(), line)) << (*it)[1].str();
  }
  EXPECT_GE(examples, 1);
  std::vector<std::string> moves = LinesStartingWith(RunSession("st 1\ngo\n"), "move ");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_TRUE(std::regex_match(moves[0], line)) << moves[0];
}

// Every "`memory N` gives B" is the exponent the engine chooses for N megabytes.
TEST(Readme, MemoryExamplesGiveTheirTables) {
  std::string readme = ReadReadme();
  const std::regex example("`memory ([0-9]+)` gives ([0-9]+)");
  int examples = 0;
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), example); it != std::sregex_iterator(); ++it) {
    examples++;
    int megabytes = std::stoi((*it)[1].str()), bits = std::stoi((*it)[2].str());
    EXPECT_EQ(TableBitsForMemory(megabytes), bits) << (*it)[0].str();
  }
  EXPECT_GE(examples, 2) << "the README gives the sizes from 200 megabytes on";
}

// Each tool of the Tools list has one entry.
TEST(Readme, EachToolIsDescribedOnce) {
  std::string readme = ReadReadme();
  const std::regex entry("\n- `(tools/[^` ]+)");
  std::map<std::string, int> entries;
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), entry); it != std::sregex_iterator(); ++it)
    entries[(*it)[1].str()]++;
  EXPECT_GE(entries.size(), 5u);
  for (const auto &[tool, count] : entries) EXPECT_EQ(count, 1) << tool;
}

// The source layout names every folder of src/, so that a new folder is described where a new
// reader looks first.
TEST(Readme, SourceLayoutNamesEveryFolder) {
  std::string readme = ReadReadme();
  size_t layout = readme.find("## Source layout");
  ASSERT_NE(layout, std::string::npos);
  std::string section = readme.substr(layout, readme.find("\n## ", layout + 1) - layout);
  DIR *d = opendir((std::string(MORVALA_SOURCE_DIR) + "/src").c_str());
  ASSERT_NE(d, nullptr);
  int folders = 0;
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name;
    if (e->d_type != DT_DIR || name == "." || name == "..") continue;
    folders++;
    EXPECT_NE(section.find("`src/" + name + "/`"), std::string::npos) << name;
  }
  closedir(d);
  EXPECT_GE(folders, 8);
}

// Each usage line of a tool has its block in the manual page's SYNOPSIS (the block of the same
// program and first option), and the block names every option of the line.
TEST(ManualPage, TheSynopsisNamesEveryOptionOfTheToolsUsage) {
  std::ifstream in(std::string(MORVALA_SOURCE_DIR) + "/doc/morvala.6");
  std::stringstream text;
  text << in.rdbuf();
  std::string page = text.str();
  size_t from = page.find(".SH SYNOPSIS"), to = page.find(".SH DESCRIPTION");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  // The blocks between the .br lines, with the roff dashes as plain ones.
  std::vector<std::string> blocks;
  std::stringstream synopsis(std::regex_replace(page.substr(from, to - from), std::regex("\\\\-"), "-"));
  std::string line, block;
  while (std::getline(synopsis, line)) {
    if (line == ".br") {
      blocks.push_back(block);
      block.clear();
    } else {
      block += line + "\n";
    }
  }
  blocks.push_back(block);
  // Each tool with arguments it never takes, so that it prints its usage and does nothing else.
  const std::pair<const char *, std::string> tools[] = {
      {"morvala-bench", std::string(MORVALA_BENCH_BINARY) + " --strong --threads 0"},
      {"morvala-perft", std::string(MORVALA_PERFT_BINARY)}};
  int usageLines = 0;
  for (const auto &[name, command] : tools) {
    int status = 0;
    std::string usage = RunCommand(command + " 2>&1", &status);
    EXPECT_EQ(status, 2) << usage;
    for (const std::string &use : SplitLines(usage)) {
      std::smatch m;
      if (!std::regex_search(use, m, std::regex(std::string(name) + "( --[a-z-]+)?"))) continue;
      usageLines++;
      std::string head = ".B " + m.str(0);  // the program and its first option, when it has one
      const std::string *found = nullptr;
      for (const std::string &b : blocks)
        if (b.find(head + "\n") != std::string::npos) found = &b;
      ASSERT_NE(found, nullptr) << "no synopsis of: " << use;
      static const std::regex option("--[a-z-]+");
      for (std::sregex_iterator o(use.begin(), use.end(), option), end; o != end; ++o)
        EXPECT_NE(found->find(o->str()), std::string::npos) << o->str() << " of: " << use << "\nin:\n" << *found;
    }
  }
  EXPECT_GE(usageLines, 4) << "the tools printed their usage";
}
