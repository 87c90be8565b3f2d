// Unpacks arbitrary bytes as packed text.
#include <cstddef>
#include <cstdint>

#include "fuzz_entry.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return ppk::fuzz::RunOrAbort(ppk::fuzz::CheckUnpack({data, size}));
}
