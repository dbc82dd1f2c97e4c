// The two high-score files as the game reads them at start-up. Every entry
// must come out as a name of at most three units and a score; the table is
// then saved through the game's own writer and read again, which must give
// back the same table.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_host.h"
#include "game/game_state.h"
#include "game/start_up.h"
#include "game/high_scores.h"

namespace {

struct Table {
  std::vector<std::string> names;
  std::vector<int32_t> scores;
  bool operator==(const Table& o) const { return names == o.names && scores == o.scores; }
};

// Reads both files the way the game starts, and returns entries 1..10.
Table ReadTable() {
  InitGameState();
  ParseSavedScores();
  Table table;
  for (int32_t i = 1; i <= TableEntries; ++i) {
    const String& name = gameState.tableNames[i];
    if (name.UnitCount() > NameLength) std::abort();
    table.names.push_back(std::string(reinterpret_cast<const char*>(name.Units()),
                                      sizeof(uint16_t) * name.UnitCount()));
    table.scores.push_back(gameState.tableScores[i]);
  }
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  std::string names = input.ConsumeRandomLengthString(64);
  std::string scores = input.ConsumeRemainingBytesAsString();
  fuzzhost::WriteInput("data/score_names.dat", reinterpret_cast<const uint8_t*>(names.data()),
                       names.size());
  fuzzhost::WriteInput("data/score_data.dat", reinterpret_cast<const uint8_t*>(scores.data()),
                       scores.size());
  Table read = ReadTable();
  if (!WriteHighScoreFiles(String("kelvaran://data/"))) std::abort();
  if (!(ReadTable() == read)) std::abort();
  fuzzhost::FinishInput();
  return 0;
}
