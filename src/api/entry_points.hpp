// The two top-level calls: each runs its stages in order under the failure
// exit and returns the status.
#pragma once

#include <cstdint>

namespace ppk::core {

std::int32_t Pack(char* buf) noexcept;
std::int32_t Unpack(char* buf) noexcept;

}  // namespace ppk::core
