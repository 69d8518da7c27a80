// The match scripts' shared pieces (tools/common.sh): which cutechess-cli they run, in a copy of
// tools/ with nothing beside the checkout, as in a fresh clone.
#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace {

// Runs `body` in bash with a fresh copy of tools/common.sh sourced from DIR/repo/tools, PATH
// being `path`; returns what it printed (both streams) and sets `status`.
std::string RunWithCommon(const std::string &dir, const std::string &path, const std::string &body, int *status) {
  std::string script = "mkdir -p " + dir + "/repo/tools && cp " + std::string(MORVALA_SOURCE_DIR) +
                       "/tools/common.sh " + dir + "/repo/tools/ && cd " + dir + " && env -i PATH=" + path +
                       " /bin/bash -c 'source repo/tools/common.sh; " + body + "' 2>&1";
  return RunCommand(script, status);
}

}  // namespace

// cutechess-cli is the one CUTECHESS names, else the first on PATH; with neither, and no shared
// folder beside the checkout, the script stops with a hint instead of running a missing program.
TEST(Scripts, TheMatchScriptsFindCutechessWhereTheUserHasIt) {
  // A fake cutechess-cli in bin/, and a folder of the two programs the scripts need, so that no
  // cutechess-cli of the machine's own is on the PATH of the test.
  std::string dir = MakeTempDir(), bin = dir + "/bin", bare = dir + "/bare";
  int made = -1;
  RunCommand("mkdir -p " + bin + " " + bare + " && printf '#!/bin/sh\\n' > " + bin + "/cutechess-cli && chmod +x " + bin +
                 "/cutechess-cli && ln -s \"$(command -v dirname)\" \"$(command -v basename)\" " + bare + "/",
             &made);
  ASSERT_EQ(made, 0);
  struct Case {
    const char *what;
    std::string path, body;
    int status;
    std::string output;
  } cases[] = {
      {"on PATH", bin + ":" + bare, "c=$(find_cutechess) || exit 1; echo \"[$c]\"", 0,
       "[" + dir + "/bin/cutechess-cli]\n"},
      {"named by CUTECHESS over PATH", bin + ":" + bare,
       "c=$(CUTECHESS=/bin/true find_cutechess) || exit 1; echo \"[$c]\"", 0, "[/bin/true]\n"},
      {"CUTECHESS naming nothing", bare, "c=$(CUTECHESS=/nowhere find_cutechess) || exit 1; echo \"[$c]\"",
       1, "bash: CUTECHESS=/nowhere is not an executable\n"},
      {"nowhere at all", bare, "c=$(find_cutechess) || exit 1; echo \"[$c]\"", 1,
       "bash: no cutechess-cli: put one on PATH or name it with CUTECHESS=/path/to/cutechess-cli\n"},
  };
  for (const Case &c : cases) {
    int status = -1;
    std::string out = RunWithCommon(dir, c.path, c.body, &status);
    EXPECT_EQ(status, c.status) << c.what << ": " << out;
    EXPECT_EQ(out, c.output) << c.what;
  }
}
