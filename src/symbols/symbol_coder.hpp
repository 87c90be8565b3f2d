// The stack of symbols awaiting coding, and the coding of one symbol into or
// out of the big number.
#pragma once

#include <array>
#include <cstdint>

#include "core/failure.hpp"
#include "pictopak.h"

namespace ppk::core {

inline constexpr int StackSlots = 4608;
// The last slot is never filled.
inline constexpr int StackLimit = StackSlots - 1;

extern std::array<const Probability*, StackSlots> SymbolStack;
extern std::int32_t SymbolCount;

// Stacks symbol; raises StatusOverflow when 4607 entries are in use.
inline void RevPush(const Probability* symbol) noexcept {
  if (SymbolCount >= StackLimit) {
    RaiseFailure(StatusOverflow);
  }
  SymbolStack[static_cast<std::size_t>(SymbolCount++)] = symbol;
}
// N becomes floor(N / range) * 256 + N mod range + offset.
void BigPush(const Probability* symbol) noexcept;
// Takes the lowest digit d; N becomes floor(N / 256) * range + d - offset of
// the record owning d. Returns that record's index within group.
std::int32_t BigPop(const Probability* group) noexcept;

}  // namespace ppk::core
