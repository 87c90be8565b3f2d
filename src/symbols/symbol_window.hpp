// Decoding many symbols from the big number while touching it once per
// eight: the symbols come out of a 64-bit window onto its low digits.
#pragma once

#include <array>
#include <cstdint>

#include "bignum/limbs.hpp"
#include "pictopak.h"
#include "symbols/models.hpp"

namespace ppk::core {

// The five groups that the block decoder asks for: one per level, then the
// patterns.
inline constexpr int PatternGroup = Levels;
inline constexpr int DecodeGroups = Levels + 1;

// What BigPop finds for one digit of one group: the index of the first
// record that owns it, that record's range, and the digit less its offset.
struct DecodeEntry {
  std::uint8_t index;
  std::uint8_t excess;
  std::uint16_t range;
};

consteval std::array<DecodeEntry, 256> MakeDecodeTable(const Probability* group) {
  std::array<DecodeEntry, 256> table{};
  for (int digit = 0; digit < 256; ++digit) {
    int index = 0;
    while (!(group[index].offset <= digit && digit < group[index].offset + group[index].range)) {
      ++index;
    }
    table[static_cast<std::size_t>(digit)] = {
        static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(digit - group[index].offset),
        group[index].range};
  }
  return table;
}

inline constexpr std::array<std::array<DecodeEntry, 256>, DecodeGroups> DecodeTables{
    MakeDecodeTable(LevelGroup(0)), MakeDecodeTable(LevelGroup(1)), MakeDecodeTable(LevelGroup(2)),
    MakeDecodeTable(LevelGroup(3)), MakeDecodeTable(GreyModel.data())};

// The product of eight decoded ranges must stay below 2^64.
consteval bool RangesFitEightToALimb() {
  for (const auto& table : DecodeTables) {
    for (const DecodeEntry& e : table) {
      if (e.range > 251) return false;
    }
  }
  return true;
}
static_assert(RangesFitEightToALimb());

// BigPop takes the lowest digit d of N and makes N floor(N / 256) * range +
// (d - offset). Write N = 256^8 * H + x, with x the low limb. Then one pop
// gives the same symbol as a pop of x alone (its lowest digit is N's), and
// leaves N = range * 256^7 * H + pop(x), where pop(x) is x popped on its own
// in 64 bits (it never grows). So after j pops, j <= 8,
//   N = R * 256^(8 - j) * H + x,   R the product of the j ranges,
// and as long as j < 8 the lowest digit of x is the lowest digit of N. After
// the eighth the window is refilled: N = R * H + x is formed with one
// multiply-add pass over H, and split into a new H and x. Where BigPop makes
// three passes over the cells per symbol, this makes one pass over limbs per
// eight symbols.
class SymbolWindow {
 public:
  // Takes the number out of n; Finish puts what is left back.
  explicit SymbolWindow(Limbs& n) noexcept
      : n_(n), x_(n.count > 0 ? n.limb[0] : 0), high_(n.count > 1 ? n.count - 1 : 0) {}

  // The index within the group that BigPop would return, with the number
  // changed as BigPop changes it.
  int Pop(int group) noexcept {
    if (pops_ == 8) Refill();
    const DecodeEntry e = DecodeTables[static_cast<std::size_t>(group)][x_ & 0xFF];
    x_ = (x_ >> 8) * e.range + e.excess;
    product_ *= e.range;
    ++pops_;
    return e.index;
  }

  // Forms N = R * 256^(8 - j) * H + x in n.
  void Finish() noexcept {
    auto& limb = n_.limb;
    if (high_ == 0) {
      limb[0] = x_;
      n_.count = x_ != 0 ? 1 : 0;
      return;
    }
    // H * R, at limbs 1 and up: the array then holds 2^64 * H * R.
    const std::uint64_t carry = MulAddPass(limb.data() + 1, high_, product_, 0);
    int top = high_;
    if (carry != 0) limb[static_cast<std::size_t>(++top)] = carry;
    limb[0] = 0;
    // Down by 8j bits to 256^(8 - j) * H * R.
    const int bits = 8 * pops_;
    if (bits == 64) {
      for (int i = 0; i < top; ++i)
        limb[static_cast<std::size_t>(i)] = limb[static_cast<std::size_t>(i + 1)];
      limb[static_cast<std::size_t>(top)] = 0;
    } else if (bits > 0) {
      for (int i = 0; i < top; ++i) {
        limb[static_cast<std::size_t>(i)] = (limb[static_cast<std::size_t>(i)] >> bits) |
                                            (limb[static_cast<std::size_t>(i + 1)] << (64 - bits));
      }
      limb[static_cast<std::size_t>(top)] >>= bits;
    }
    // Plus x.
    std::uint64_t add = x_;
    for (int i = 0; add != 0; ++i) {
      const std::uint64_t sum = limb[static_cast<std::size_t>(i)] + add;
      add = sum < add ? 1 : 0;
      limb[static_cast<std::size_t>(i)] = sum;
    }
    n_.count = top + 1;
    while (n_.count > 0 && limb[static_cast<std::size_t>(n_.count - 1)] == 0) --n_.count;
  }

 private:
  // N = R * H + x: the new x is the low limb, the new H the rest, written
  // over the old H one limb lower as the pass goes up. N never grows, so H
  // keeps its length or loses its top limb.
  void Refill() noexcept {
    if (high_ > 0) {
      auto& limb = n_.limb;
      const std::uint64_t carry = MulAddPassDown(limb.data(), high_, product_, x_);
      x_ = limb[0];
      limb[static_cast<std::size_t>(high_)] = carry;
      if (carry == 0) --high_;
    }
    pops_ = 0;
    product_ = 1;
  }

  Limbs& n_;
  std::uint64_t x_;
  int high_;  // limbs of H, at n_.limb[1] and up
  std::uint64_t product_ = 1;
  int pops_ = 0;
};

}  // namespace ppk::core
