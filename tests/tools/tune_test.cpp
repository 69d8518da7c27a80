// morvala-tune: a fit on a small fixed data set lowers the error and writes every weight, and
// writing out the weights in force without fitting gives weights.h back.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "strong/weight_list.h"
#include "support.h"

namespace {

const std::string sampleData = std::string(MORVALA_SOURCE_DIR) + "/tests/data/tune_sample.txt";

// Runs morvala-tune on the sample data with `arguments`, the weights going to `out`; returns its
// standard output.
std::string RunTune(const std::string &arguments, const std::string &out, int *status) {
  return RunCommand(std::string(MORVALA_TUNE_BINARY) + " " + sampleData + " --threads 2 --out " + out + " " +
                        arguments + " 2>&1",
                    status);
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file from its "#pragma once" on: what the weights are, without the head that says how
// they were made.
std::string WeightsBody(const std::string &text) {
  size_t at = text.find("#pragma once");
  return at == std::string::npos ? "" : text.substr(at);
}

}  // namespace

TEST(Tuner, FittingTheSampleDataLowersTheErrorAndWritesEveryWeight) {
  std::string out = MakeTempDir() + "/weights.h";
  int status = -1;
  std::string output = RunTune("--iterations 200 --rate 1 --pull 0", out, &status);
  ASSERT_EQ(status, 0) << output;
  double before = 0, after = 0;
  size_t at = output.find("\nerror ");
  ASSERT_NE(at, std::string::npos) << output;
  ASSERT_EQ(sscanf(output.c_str() + at, "\nerror %lf -> %lf", &before, &after), 2) << output;
  EXPECT_LT(after, before - 0.002) << output;
  EXPECT_GT(after, 0.0);
  std::string written = ReadFile(out);
  EXPECT_NE(written.find("fitted to 2000 quiet positions"), std::string::npos) << written.substr(0, 400);
  for (int i = 0; i < nrStrongWeightInfo; i++)
    EXPECT_NE(written.find(std::string("constexpr Score ") + strongWeightInfo[i].name + (strongWeightInfo[i].count > 1 ? "[" : " =")),
              std::string::npos)
        << strongWeightInfo[i].name;
  EXPECT_NE(WeightsBody(written), WeightsBody(ReadFile(std::string(MORVALA_SOURCE_DIR) + "/src/strong/weights.h")))
      << "the fit changed no weight";
}

TEST(Tuner, WritingTheWeightsInForceGivesTheWeightsFileBack) {
  std::string out = MakeTempDir() + "/weights.h";
  int status = -1;
  std::string output = RunTune("--iterations 0", out, &status);
  ASSERT_EQ(status, 0) << output;
  std::string written = ReadFile(out), inForce = ReadFile(std::string(MORVALA_SOURCE_DIR) + "/src/strong/weights.h");
  ASSERT_FALSE(WeightsBody(inForce).empty());
  EXPECT_EQ(WeightsBody(written), WeightsBody(inForce));
}

TEST(Tuner, RefusesMissingDataAndUnknownArguments) {
  int status = -1;
  RunCommand(std::string(MORVALA_TUNE_BINARY) + " /nonexistent/data.txt --out /dev/null 2>&1", &status);
  EXPECT_NE(status, 0);
  RunCommand(std::string(MORVALA_TUNE_BINARY) + " " + sampleData + " --frobnicate 2>&1", &status);
  EXPECT_NE(status, 0);
}
