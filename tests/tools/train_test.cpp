// The network trainer: the loss falls on positions scored by their material, a seed repeats
// the network exactly, and the engine's integer score of the trained network matches the
// trainer's float forward pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/bitboards.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "engine/network.h"
#include "nnue_data.h"
#include "nnue_trainer.h"
#include "strong/nnue.h"
#include "support.h"

namespace {

constexpr int MATERIAL_POSITIONS = 2000;

// The sample of the position on the board with a score and a result (White's view, 0..2).
TrainSample SampleOfBoard(int whiteScore, int whiteResult) {
  int colours[32], kinds[32], squares[32], n = 0;
  for (int c = BLACK; c <= WHITE; c++)
    for (int i = 0; i < nrPieces[c]; i++) {
      Piece p = pieceList[c][i].piece;
      colours[n] = c == WHITE ? 0 : 1;
      kinds[n] = p & PAWN ? 1 : p & KNIGHT ? 2 : p & BISHOP ? 3 : p & ROOK ? 4 : p & QUEEN ? 5 : 6;
      squares[n++] = __builtin_ctzll(squareBit[pieceList[c][i].square]);
    }
  TrainSample sample;
  EXPECT_TRUE(MakeSample(colours, kinds, squares, n, sideToMove == WHITE ? 0 : 1, whiteScore, whiteResult, sample));
  return sample;
}

// The material of the position on the board for White less Black's, pawn 100.
int MaterialBalance() {
  int balance = 0;
  for (int c = BLACK; c <= WHITE; c++)
    for (int i = 0; i < nrPieces[c]; i++) {
      Piece p = pieceList[c][i].piece;
      int v = p & PAWN ? 100 : p & (KNIGHT | BISHOP) ? 300 : p & ROOK ? 500 : p & QUEEN ? 900 : 0;
      balance += c == WHITE ? v : -v;
    }
  return balance;
}

// Positions of seeded random games from the start, each scored by its material, the result
// the side ahead by more than a pawn winning; `boards` gets every 40th position as played and
// `records` every position packed.
std::vector<TrainSample> MaterialSamples(int count, std::vector<PositionRecord> *boards = nullptr,
                                         std::vector<PackedPosition> *records = nullptr) {
  std::vector<TrainSample> samples;
  uint64_t random = 99;
  while ((int)samples.size() < count) {
    InitBoardForTests();
    SetUpPosition("startpos");
    for (int ply = 0; ply < 120 && (int)samples.size() < count; ply++) {
      MoveList list;
      GenerateMoves(list);
      if (list.count == 0) {
        ReleaseMoveList(list);
        break;
      }
      random = random * 6364136223846793005ull + 1442695040888963407ull;
      MakeMove(list.moves[(random >> 33) % list.count]);
      ReleaseMoveList(list);
      int balance = MaterialBalance();
      int result = balance > 100 ? 2 : balance < -100 ? 0 : 1;
      samples.push_back(SampleOfBoard(balance, result));
      if (records) records->push_back(PackPosition(balance, (uint8_t)result));
      if (boards && samples.size() % 40 == 0) {
        boards->emplace_back();
        SavePosition(boards->back());
      }
    }
  }
  return samples;
}

TrainOptions SmallOptions() {
  TrainOptions options;
  options.hidden = 32;
  options.batch = 64;
  options.epochs = 5;
  options.learningRate = 0.01;
  options.validationShare = 0.1;
  options.validationRun = 20;
  options.threads = 2;
  options.quiet = true;
  return options;
}

}  // namespace

// Two thousand positions scored by material: the validation loss after five epochs is well
// below the fresh network's, and every epoch's training loss is below the first one's.
TEST(Trainer, LossFallsOnMaterialScores) {
  std::vector<TrainSample> samples = MaterialSamples(MATERIAL_POSITIONS);
  TrainOptions options = SmallOptions();
  FloatNetwork net;
  InitFloatNetwork(net, options.hidden, options.seed);
  double fresh = MeanLoss(net, samples, 0, samples.size(), options.lambda, 1);
  std::vector<EpochReport> reports = TrainNetwork(net, samples, options);
  ASSERT_EQ(reports.size(), 5u);
  EXPECT_GT(reports.back().validationLoss, 0) << "positions are held out";
  EXPECT_LT(reports.back().validationLoss, fresh / 2) << "fresh " << fresh;
  for (size_t e = 1; e < reports.size(); e++) EXPECT_LT(reports[e].trainLoss, reports[0].trainLoss) << e;
  EXPECT_GT(reports.back().positionsPerSecond, 0);
}

// Seeing every position mirrored from the a-file to the h-file in half of the epochs doubles the
// boards the network learns from: on material scores, which do not care about the files, the
// validation loss ends lower than without.
TEST(Trainer, MirroredPositionsLowerTheValidationLoss) {
  std::vector<TrainSample> samples = MaterialSamples(MATERIAL_POSITIONS);
  double final[2];
  for (int mirror = 0; mirror < 2; mirror++) {
    TrainOptions options = SmallOptions();
    options.mirror = mirror;
    options.epochs = 6;
    std::vector<TrainSample> copy = samples;
    FloatNetwork net;
    InitFloatNetwork(net, options.hidden, options.seed);
    final[mirror] = TrainNetwork(net, copy, options).back().validationLoss;
  }
  EXPECT_LT(final[1], final[0] * 0.9) << "without " << final[0] << ", mirrored " << final[1];
}

// The same seed and thread count give the same network byte for byte; another seed another one.
TEST(Trainer, SeedRepeatsTheNetwork) {
  std::vector<TrainSample> samples = MaterialSamples(600);
  std::vector<uint8_t> networks[3];
  for (int run = 0; run < 3; run++) {
    TrainOptions options = SmallOptions();
    options.epochs = 2;
    options.seed = run < 2 ? 5 : 6;
    std::vector<TrainSample> copy = samples;
    FloatNetwork net;
    InitFloatNetwork(net, options.hidden, options.seed);
    TrainNetwork(net, copy, options);
    networks[run] = QuantiseNetwork(net);
  }
  EXPECT_EQ(networks[0], networks[1]);
  EXPECT_NE(networks[0], networks[2]);
  EXPECT_EQ(networks[0].size(), NnueFileBytes(32));
}

// The engine's integer score of a trained network, from accumulators built on the board, is
// within 1 centipawn of the trainer's float pass over the network's own integers, and within
// 8 centipawns (2 % of the range of -200..200 scores) of the float network before quantising.
TEST(Trainer, EngineScoreMatchesFloatForwardPass) {
  std::vector<PositionRecord> boards;
  std::vector<TrainSample> samples = MaterialSamples(MATERIAL_POSITIONS, &boards);
  TrainOptions options = SmallOptions();
  options.hidden = 64;
  FloatNetwork net;
  InitFloatNetwork(net, options.hidden, options.seed);
  TrainNetwork(net, samples, options);
  std::vector<uint8_t> bytes = QuantiseNetwork(net);
  FloatNetwork dequantised = DequantiseNetwork(bytes);
  NnueNetwork *saved = new NnueNetwork(nnueNetwork);
  bool savedLoaded = nnueLoaded;
  char error[256];
  ASSERT_TRUE(ReadNnueBytes(bytes.data(), bytes.size(), "trained.nnue", error, sizeof error)) << error;
  static NnueAccumulator accumulator;
  int spread = 0;
  ASSERT_GE(boards.size(), 40u);
  for (size_t i = 0; i < boards.size(); i++) {
    LoadPosition(boards[i]);
    RefreshAccumulator(accumulator);
    int engine = NnueEvaluate(accumulator);
    TrainSample sample = SampleOfBoard(0, 1);
    double exact = ForwardPass(dequantised, sample) * TRAIN_SCORE_SCALE;
    double floating = ForwardPass(net, sample) * TRAIN_SCORE_SCALE;
    EXPECT_LE(std::fabs(engine - exact), 1.0) << "position " << i;
    EXPECT_LE(std::fabs(engine - floating), 8.0) << "position " << i;
    int material = MaterialBalance() * (sideToMove == WHITE ? 1 : -1);
    if (std::abs(material) >= 300) spread++;
  }
  EXPECT_GE(spread, 5) << "the positions should hold clear material balances";
  nnueNetwork = *saved;
  nnueLoaded = savedLoaded;
  delete saved;
}

// morvala-train on a data file of such positions: the held-out share, a loss line per epoch
// with the validation loss well below the fresh network's, a network file the engine takes, and
// a bad option refused with the usage.
TEST(Trainer, ProgramTrainsOnADataFileAndWritesANetwork) {
  std::vector<PackedPosition> records;
  MaterialSamples(MATERIAL_POSITIONS, nullptr, &records);
  std::string dir = MakeTempDir();
  std::string data = dir + "/material.mvd", net = dir + "/net.nnue";
  ASSERT_TRUE(AppendPositions(data.c_str(), records.data(), records.size()));
  std::string out = RunProgram(MORVALA_TRAIN_BINARY, {data, "--hidden", "32", "--epochs", "3", "--batch", "64", "--lr",
                                                       "0.01", "--val", "0.1", "--val-run", "20", "--threads", "2", "--out", net});
  std::vector<std::string> epochs = LinesStartingWith(out, "epoch ");
  ASSERT_EQ(epochs.size(), 3u) << out;
  auto validation = [](const std::string &line) { return std::stod(line.substr(line.find("validation loss ") + 16)); };
  std::vector<std::string> fresh = LinesStartingWith(out, "1820 positions to train on, 180 held out; the fresh");
  ASSERT_EQ(fresh.size(), 1u) << out;
  EXPECT_LT(validation(epochs[2]), validation(fresh[0]) / 2) << out;
  EXPECT_TRUE(Contains(out, "2000 positions, hidden 32")) << out;
  NnueNetwork *saved = new NnueNetwork(nnueNetwork);
  bool savedLoaded = nnueLoaded;
  char error[512] = "";
  EXPECT_TRUE(LoadEvalFile(net.c_str(), error, sizeof error)) << error;
  EXPECT_EQ(nnueNetwork.hidden, 32);
  nnueNetwork = *saved;
  nnueLoaded = savedLoaded;
  delete saved;
  int status = 0;
  std::string refused = RunCommand(std::string(MORVALA_TRAIN_BINARY) + " " + data + " --hidden 33 2>&1", &status);
  EXPECT_EQ(status, 2);
  EXPECT_TRUE(Contains(refused, "morvala-train: bad option --hidden\n")) << refused;
  // With nothing held out there is no validation loss to print, not a loss of 0.
  std::string unchecked = RunProgram(MORVALA_TRAIN_BINARY, {data, "--hidden", "32", "--epochs", "1", "--batch", "64",
                                                             "--val", "0", "--out", dir + "/unchecked.nnue"});
  EXPECT_TRUE(Contains(unchecked, "2000 positions to train on, none held out: no validation loss\n")) << unchecked;
  std::vector<std::string> unchecked1 = LinesStartingWith(unchecked, "epoch 1 ");
  ASSERT_EQ(unchecked1.size(), 1u) << unchecked;
  EXPECT_FALSE(Contains(unchecked1[0], "validation")) << unchecked;
}
