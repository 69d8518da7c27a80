// Installation: `make install` into a temporary DESTDIR from this test build's programs, the
// installed engine and tools at work, xboard's two plugin files (the engine, and the engine in
// the strong style) with the installed path, `make uninstall`, cmake --install with the same
// files, and the documentation of every settings key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support.h"

namespace {

const std::string sourceDir = MORVALA_SOURCE_DIR;

// The build directory of this test build's programs.
std::string BuildDir() {
  std::string engine = MORVALA_BINARY;
  return engine.substr(0, engine.rfind('/'));
}

// Runs a shell command outside any make that started the tests; returns its exit status and
// appends its output to `log`.
int RunOutsideMake(const std::string &command, std::string &log) {
  for (const char *name : {"MAKEFLAGS", "MFLAGS", "MAKELEVEL"}) unsetenv(name);
  int status;
  log += RunCommand(command + " 2>&1", &status);
  return status;
}

// `make install` or `make uninstall` with extra variables, from this build's programs.
int Make(const std::string &target, const std::string &variables, std::string &log) {
  return RunOutsideMake("make -s -C '" + sourceDir + "' " + target + " BUILD_DIR='" + BuildDir() +
                            "' " + variables,
                        log);
}

// The files below a directory, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string &dir) {
  std::string log;
  RunOutsideMake("cd '" + dir + "' && find . -type f | sort", log);
  std::vector<std::string> files;
  for (const std::string &line : SplitLines(log)) files.push_back(line.substr(2));
  return files;
}

std::string ReadWholeFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The installed files of a prefix, relative to the prefix, with the programs in `bin`.
std::vector<std::string> InstalledFiles(const std::string &bin) {
  return {bin + "/morvala",
          bin + "/morvala-bench",
          bin + "/morvala-perft",
          "share/doc/morvala/morvala.ini",
          "share/games/plugins/xboard/morvala-strong.eng",
          "share/games/plugins/xboard/morvala.eng",
          "share/man/man6/morvala.6"};
}

// The settings keys as settings.cpp spells them in its key table.
std::vector<std::string> SettingsKeys() {
  std::string source = ReadWholeFile(sourceDir + "/src/settings/settings.cpp");
  std::regex row(R"re(\{(?:\.key = )?"([A-Za-z0-9_]+)",\s*(?:\.rule = )?KEY_)re");
  std::vector<std::string> keys;
  for (std::sregex_iterator it(source.begin(), source.end(), row), end; it != end; ++it)
    keys.push_back((*it)[1]);
  return keys;
}

// The plugin entry xboard reads for an engine installed in `bindir`: the project's template
// (xboard's fixed header line, the engine command, the variant) with the directory filled in,
// and `switches` after the command.
std::string PluginEntry(const std::string &bindir, const std::string &switches = "") {
  std::string entry = ReadWholeFile(sourceDir + "/doc/morvala.eng.in");
  size_t at = entry.find("@BINDIR@");
  if (at != std::string::npos) entry.replace(at, 8, bindir);
  size_t end = entry.find('\n', entry.find('\n') + 1);  // the end of the command line
  if (end != std::string::npos) entry.insert(end, switches);
  return entry;
}

// The style the installed engine of a plugin file starts in under xboard: the one the Style
// feature marks, as the plugin's command line gives it.
std::string PluginStyle(const std::string &pluginFile) {
  std::vector<std::string> lines = SplitLines(ReadWholeFile(pluginFile));
  if (lines.size() < 2) return "";
  int status;
  std::string out = RunCommand("printf 'xboard\\nprotover 2\\nquit\\n' | " + lines[1], &status);
  if (Contains(out, "feature option=\"Style -combo *classic /// strong\"")) return "classic";
  if (Contains(out, "feature option=\"Style -combo classic /// *strong\"")) return "strong";
  return out;
}

}  // namespace

TEST(Install, MakeInstallPutsEveryFileBelowThePrefixAndTheEngineRuns) {
  std::string dest = MakeTempDir(), log;
  ASSERT_EQ(Make("install", "DESTDIR='" + dest + "'", log), 0) << log;
  std::vector<std::string> expected;
  for (const std::string &file : InstalledFiles("games")) expected.push_back("usr/local/" + file);
  ASSERT_EQ(FilesBelow(dest), expected);
  const std::string prefix = dest + "/usr/local";
  // The plugin file names the engine by its installed path, without DESTDIR.
  EXPECT_EQ(ReadWholeFile(prefix + "/share/games/plugins/xboard/morvala.eng"),
            PluginEntry("/usr/local/games"));
  EXPECT_TRUE(Contains(PluginEntry("/usr/local/games"), "\n/usr/local/games/morvala\nchess\n"));
  EXPECT_EQ(ReadWholeFile(prefix + "/share/games/plugins/xboard/morvala-strong.eng"),
            PluginEntry("/usr/local/games", " --style strong"));
  EXPECT_TRUE(Contains(PluginEntry("/usr/local/games", " --style strong"),
                       "\n/usr/local/games/morvala --style strong\nchess\n"));
  EXPECT_EQ(ReadWholeFile(prefix + "/share/man/man6/morvala.6"),
            ReadWholeFile(sourceDir + "/doc/morvala.6"));
  // The installed engine and tools run.
  std::string out = RunProgram(prefix + "/games/morvala", {}, "xboard\nprotover 2\nquit\n");
  EXPECT_TRUE(Contains(out, "\nfeature myname=\"MorVala ")) << out;
  EXPECT_TRUE(Contains(out, "\nfeature option=\"Resign -check 0\"\nfeature option=")) << out;
  EXPECT_TRUE(Contains(out, "\nfeature done=1\n")) << out;
  EXPECT_TRUE(Contains(RunProgram(prefix + "/games/morvala-perft", {"startpos", "3"}),
                       "nodes 8902\n"));
  std::string suite = RunProgram(prefix + "/games/morvala-bench",
                                 {"--epd", sourceDir + "/tests/data/suite.epd", "--depth", "4"});
  EXPECT_EQ(SplitLines(suite).back(), "solved 4 of 4") << suite;
  // The example settings file sets nothing as it stands: every key in it is commented out.
  std::string dir = MakeTempDir();
  WriteFile(dir, "morvala.ini", ReadWholeFile(prefix + "/share/doc/morvala/morvala.ini"));
  std::string game = RunEngine("xboard\nnew\nquit\n", {}, dir);
  EXPECT_TRUE(Contains(game, "morvala.ini found. Loading values")) << game;
  EXPECT_FALSE(Contains(game, "[morvala]")) << game;
  // Uninstalling leaves no file behind.
  ASSERT_EQ(Make("uninstall", "DESTDIR='" + dest + "'", log), 0) << log;
  EXPECT_EQ(FilesBelow(dest), std::vector<std::string>{});
}

TEST(Install, PrefixAndBindirMoveTheFilesAndThePluginCommand) {
  std::string dest = MakeTempDir(), log;
  ASSERT_EQ(Make("install", "DESTDIR='" + dest + "' PREFIX=/opt/mv BINDIR=/opt/mv/bin", log), 0)
      << log;
  std::vector<std::string> expected;
  for (const std::string &file : InstalledFiles("bin")) expected.push_back("opt/mv/" + file);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesBelow(dest), expected);
  EXPECT_EQ(ReadWholeFile(dest + "/opt/mv/share/games/plugins/xboard/morvala.eng"),
            PluginEntry("/opt/mv/bin"));
  EXPECT_EQ(ReadWholeFile(dest + "/opt/mv/share/games/plugins/xboard/morvala-strong.eng"),
            PluginEntry("/opt/mv/bin", " --style strong"));
  ASSERT_EQ(Make("uninstall", "DESTDIR='" + dest + "' PREFIX=/opt/mv BINDIR=/opt/mv/bin", log), 0)
      << log;
  EXPECT_EQ(FilesBelow(dest), std::vector<std::string>{});
}

TEST(Install, CmakeInstallGivesTheSameFiles) {
  std::string prefix = MakeTempDir(), log;
  ASSERT_EQ(RunOutsideMake("cmake --install '" + BuildDir() + "' --prefix '" + prefix + "'", log), 0)
      << log;
  EXPECT_EQ(FilesBelow(prefix), InstalledFiles("games"));
  EXPECT_EQ(ReadWholeFile(prefix + "/share/games/plugins/xboard/morvala.eng"),
            PluginEntry(prefix + "/games"));
  EXPECT_EQ(ReadWholeFile(prefix + "/share/games/plugins/xboard/morvala-strong.eng"),
            PluginEntry(prefix + "/games", " --style strong"));
  // Each plugin's command starts the installed engine in its own style.
  EXPECT_EQ(PluginStyle(prefix + "/share/games/plugins/xboard/morvala.eng"), "classic");
  EXPECT_EQ(PluginStyle(prefix + "/share/games/plugins/xboard/morvala-strong.eng"), "strong");
  std::string out = RunProgram(prefix + "/games/morvala", {"--version"});
  EXPECT_EQ(out.rfind("MorVala ", 0), 0u) << out;
}

TEST(Install, ExampleSettingsFileAndManualPageDescribeEveryKey) {
  std::vector<std::string> keys = SettingsKeys();
  ASSERT_EQ(keys.size(), (size_t)NR_KNOWN_KEYS);  // the pattern still reads the key table
  std::string ini = ReadWholeFile(sourceDir + "/doc/morvala.ini");
  std::string manual = ReadWholeFile(sourceDir + "/doc/morvala.6");
  EXPECT_EQ(ini.find('*'), std::string::npos);  // a star would set a key
  for (const std::string &key : keys) {
    SCOPED_TRACE(key);
    EXPECT_EQ(CountLinesStartingWith(ini, "# " + key + " "), 1);
    EXPECT_TRUE(std::regex_search(manual, std::regex("\\b" + key + "\\b")));
  }
}
