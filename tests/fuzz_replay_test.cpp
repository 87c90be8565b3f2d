// Replays the fuzz targets' seed corpus and every input a fuzzer ever found
// (fuzz/regressions/) through the same checks the fuzz targets run, so that
// each build tests them without libFuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "invariants.hpp"
#include "seed_corpus.hpp"

namespace {

using ppk::fuzz::Finding;
using ppk::fuzz::Target;

// An empty Finding means that the invariants held; otherwise it carries the text of what went
// wrong.
Finding Check(Target target, const std::string& bytes) {
  switch (target) {
    case Target::Unpack:
      return ppk::fuzz::CheckUnpack(ppk::fuzz::Bytes(bytes));
    case Target::Pack:
      return ppk::fuzz::CheckPack(ppk::fuzz::Bytes(bytes));
    case Target::BigOps:
      return ppk::fuzz::CheckBigOps(ppk::fuzz::Bytes(bytes));
  }
  // Reached just for a value outside the three enumerators; the text becomes a Finding, so such a
  // value fails the test instead of passing unchecked.
  return "unknown target";
}

TEST(FuzzReplay, SeedCorpusHoldsEveryInvariant) {
  const std::vector<ppk::fuzz::Seed> seeds = ppk::fuzz::SeedCorpus();
  // Without this check a target that lost its seeds would pass, as the loop below would simply
  // have nothing to run for it.
  for (const Target target : {Target::Unpack, Target::Pack, Target::BigOps}) {
    EXPECT_TRUE(std::any_of(seeds.begin(), seeds.end(),
                            [target](const auto& seed) { return seed.target == target; }))
        << "no seeds for " << ppk::fuzz::TargetName(target);
  }
  for (const ppk::fuzz::Seed& seed : seeds) {
    const Finding finding = Check(seed.target, seed.bytes);
    EXPECT_FALSE(finding) << ppk::fuzz::TargetName(seed.target) << "/" << seed.name << ": "
                          << finding.value_or("");
  }
}

TEST(FuzzReplay, RegressionsHoldEveryInvariant) {
  const std::filesystem::path root = PICTOPAK_FUZZ_REGRESSIONS;
  // A wrong root would make every subdirectory look absent, and the test would pass without
  // replaying anything.
  ASSERT_TRUE(std::filesystem::is_directory(root)) << root;
  for (const Target target : {Target::Unpack, Target::Pack, Target::BigOps}) {
    const std::filesystem::path dir = root / ppk::fuzz::TargetName(target);
    // A target may lack a subdirectory of its own; just the root is required.
    if (!std::filesystem::is_directory(dir)) {
      continue;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      // Binary mode keeps the bytes as the fuzzer wrote them, with no newline translation.
      std::ifstream file(entry.path(), std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(file), {}};
      const Finding finding = Check(target, bytes);
      EXPECT_FALSE(finding) << entry.path() << ": " << finding.value_or("");
    }
  }
}

}  // namespace
