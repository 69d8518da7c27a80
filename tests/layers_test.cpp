// The include rule of the source tree: includes run one way, from the front ends through the
// engine layer and the styles down to the foundations; neither front end includes the other and
// neither style includes the other.
#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The layer of a source path below src/ ("uci/uci.cpp"), from the top: 5 the entry point, 4 the
// front ends, 3 the engine layer, 2 the styles, 1 the foundations; 0 for an unknown folder.
int LayerOf(const std::string &path) {
  std::string folder = path.substr(0, path.find('/'));
  if (path == "main.cpp") return 5;
  if (folder == "xboard" || folder == "uci") return 4;
  if (folder == "engine") return 3;
  if (folder == "classic" || folder == "strong") return 2;
  if (folder == "board" || folder == "tables" || folder == "settings") return 1;
  return 0;
}

// Why `file` may not include `header` (both paths below src/), or "" when it may.
std::string IncludeFault(const std::string &file, const std::string &header) {
  int from = LayerOf(file), to = LayerOf(header);
  if (!from) return "a file outside the known folders";
  if (!to) return "a header outside the known folders";
  if (to > from) return "an include that runs upwards";
  std::string fromFolder = file.substr(0, file.find('/')), toFolder = header.substr(0, header.find('/'));
  if (to == from && (from == 4 || from == 2) && fromFolder != toFolder)
    return from == 4 ? "one front end including the other" : "one style including the other";
  return "";
}

// Every .cpp and .h below dir, as paths relative to root.
void ListSources(const std::string &root, const std::string &dir, std::vector<std::string> &out) {
  DIR *d = opendir((root + "/" + dir).c_str());
  if (!d) return;
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir.empty() ? name : dir + "/" + name;
    if (e->d_type == DT_DIR) ListSources(root, path, out);
    else if (name.ends_with(".cpp") || name.ends_with(".h")) out.push_back(path);
  }
  closedir(d);
}

TEST(Layers, EveryIncludeOfTheSourceTreeRunsDownwards) {
  std::string root = std::string(MORVALA_SOURCE_DIR) + "/src";
  std::vector<std::string> files;
  ListSources(root, "", files);
  ASSERT_GT(files.size(), 50u);
  std::regex include("^#include \"([^\"]+)\"");
  int includes = 0;
  for (const std::string &file : files) {
    std::ifstream in(root + "/" + file);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, m, include)) continue;
      includes++;
      EXPECT_EQ(IncludeFault(file, m[1]), "") << file << " includes " << m[1];
    }
  }
  EXPECT_GT(includes, 200);
}

TEST(Layers, TheRuleRefusesEveryWrongWay) {
  struct Case {
    const char *file, *header;
    bool allowed;
  } cases[] = {
      {"main.cpp", "uci/uci.h", true},
      {"uci/uci_go.cpp", "engine/style.h", true},
      {"xboard/ponder.cpp", "classic/search.h", true},
      {"engine/style.cpp", "strong/search.h", true},
      {"strong/search.cpp", "board/draw_rules.h", true},
      {"tables/book.cpp", "board/move_gen.h", true},
      {"uci/uci.cpp", "xboard/xboard.h", false},
      {"xboard/options.cpp", "uci/uci.h", false},
      {"strong/search.cpp", "classic/search.h", false},
      {"classic/eval.cpp", "strong/evaluate.h", false},
      {"strong/worker.h", "engine/style.h", false},
      {"engine/input.cpp", "xboard/xboard.h", false},
      {"board/board.cpp", "classic/search.h", false},
      {"settings/settings.cpp", "uci/uci.h", false},
      {"board/board.h", "shell/shell.h", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(IncludeFault(c.file, c.header).empty(), c.allowed) << c.file << " -> " << c.header;
}

}  // namespace
