// The seed corpus of the fuzz targets, made here rather than kept as files:
// example and extreme faces as face text and packed text, texts at the edges
// of what the readers accept, and big-number operation sequences that reach
// the capacity limits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ppk::fuzz {

enum class Target { Unpack, Pack, BigOps };

// The name of a target's corpus and regression directories.
std::string_view TargetName(Target target);

struct Seed {
  Target target;
  std::string name;
  std::string bytes;
};

// Calls the library (to pack the faces), so it must not run while another
// call into it is in progress.
std::vector<Seed> SeedCorpus();

}  // namespace ppk::fuzz
