// The body of every fuzz target: run one check, and stop the fuzzer with the
// finding when an invariant broke, so that libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "invariants.hpp"

namespace ppk::fuzz {

inline int RunOrAbort(const Finding& finding) {
  if (finding) {
    std::fprintf(stderr, "broken invariant: %s\n", finding->c_str());
    std::abort();
  }
  return 0;
}

}  // namespace ppk::fuzz
