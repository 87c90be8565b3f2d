// Decoding many symbols from the big number while touching it once per
// eight: the symbols come out of a 64-bit window onto its low digits.
//
// Plain algorithm (BigPop): d = N mod 256, N := floor(N / 256); find the
// group's record owning d; N := N * range + (d - offset). Three passes over
// the number per symbol.
// Identity: with N = 256^8 H + x, a pop of N takes the same digit as a pop
// of x alone and leaves range * 256^7 H + pop(x); so up to eight pops run on
// the 64-bit x, and one multiply-add pass over H then folds their product
// of ranges back in (explained in full at SymbolWindow).
#pragma once

#include <array>
#include <cstdint>

#include "bignum/big_number.hpp"
#include "bignum/limbs.hpp"
#include "bignum/radix94.hpp"
#include "core/failure.hpp"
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
      : n_(&n), x_(n.count > 0 ? n.limb[0] : 0), high_(n.count > 1 ? n.count - 1 : 0) {}

  // The lowest digit of the number, which a pop takes first; Take then
  // completes the pop by the record found for it. Split so that a caller
  // can look the digit up in tables of its own.
  std::uint64_t Digit() noexcept {
    MakeRoom();
    return x_ & 0xFF;
  }
  // For a caller that counts its pops itself: MakeRoom refills a window
  // that has taken eight, Room is the pops it can take before it needs
  // that, and DigitInRoom is Digit for a window with room.
  void MakeRoom() noexcept {
    if (pops_ == 8) Refill();
  }
  // Runs the rest of the last refill's pass where the build left it waiting
  // (see Refill); a caller may call it at any point between two refills,
  // and need not at all. AdvanceRefill runs the next piece of it, a third
  // of the pass, and may be called as freely.
  void CompleteRefill() noexcept {
#if !PICTOPAK_NATIVE_WIDE
    if (pendingCount_ > 0) RunPiece(pendingCount_);
#endif
  }
  void AdvanceRefill() noexcept {
#if !PICTOPAK_NATIVE_WIDE
    if (pendingCount_ > 0) RunPiece(pendingCount_ < pendingStep_ ? pendingCount_ : pendingStep_);
#endif
  }
  int Room() const noexcept { return 8 - pops_; }
  std::uint64_t DigitInRoom() const noexcept { return x_ & 0xFF; }
  // N := floor(N / 256) * range + excess, excess being the digit less the
  // record's offset.
  void Take(std::uint64_t range, std::uint64_t excess) noexcept {
    x_ = (x_ >> 8) * range + excess;
    product_ *= range;
    ++pops_;
  }

  // Forms N = R * 256^(8 - j) * H + x in n. The window's own fields go by
  // value, so that its address never leaves the caller and they can stay
  // in registers while the decoder writes pixels.
  void Finish() noexcept {
    CompleteRefill();
    FinishWindow(*n_, x_, high_, product_, pops_);
  }

 private:
  static void FinishWindow(Limbs& n, std::uint64_t x, int high, std::uint64_t product,
                           int pops) noexcept;

  // N = R * H + x: the new x is the low limb, the new H the rest, written
  // over the old H one limb lower as the pass goes up. N never grows, so H
  // keeps its length or loses its top limb. The new x takes only H's lowest
  // limb: it is formed first, so that the pops after it need not wait for
  // the rest of the pass, which runs beside them.
  //
  // From 32-bit products (the portable build) that pass is four times the
  // instructions, too many for the processor to look past to the pops after
  // it. There the pass waits, and the block decoder runs it in three pieces,
  // after the second, fourth and sixth pops of the window the refill made
  // (AdvanceRefill, CompleteRefill), so that each piece runs beside the pops
  // around it: fewer pieces leave the pops waiting behind a long one, more
  // spend more on their calls than they gain. Nothing a pop reads depends on
  // the pass: the pops change only x, and N = R * 256^(8 - j) * H + x holds
  // with H the pass's result whenever the pass is done before the next
  // refill or Finish, which finish it first. A piece carries the pass's
  // carry to the next, as the pass's own loop would.
  void Refill() noexcept {
    CompleteRefill();
    if (high_ > 0) {
      auto& limb = n_->limb;
      std::uint64_t carry = 0;
      const std::uint64_t low = MulWide(limb[1], product_, carry);
      x_ = low + x_;
      carry += x_ < low ? 1 : 0;
#if !PICTOPAK_NATIVE_WIDE
      if (high_ > 1) {
        pendingCount_ = high_ - 1;
        pendingStep_ = (pendingCount_ + 2) / 3;  // three pieces
        pendingNext_ = 1;
        pendingProduct_ = product_;
        pendingCarry_ = carry;
        pops_ = 0;
        product_ = 1;
        return;
      }
#endif
      RunPass(high_ - 1, product_, carry);
    }
    pops_ = 0;
    product_ = 1;
  }

  // The rest of a refill's pass: limb[1, count] = the low limbs of product
  // * limb[2, count + 1] + carry, then EndPass.
  void RunPass(int count, std::uint64_t product, std::uint64_t carry) noexcept {
    EndPass(MulAddPassDown(n_->limb.data() + 1, count, product, carry));
  }
  // The pass's carry out is H's new top limb, dropped where it is 0.
  void EndPass(std::uint64_t top) noexcept {
    n_->limb[static_cast<std::size_t>(high_)] = top;
    if (top == 0) --high_;
  }

#if !PICTOPAK_NATIVE_WIDE
  // The next count limbs of the waiting pass, from limb pendingNext_.
  // A product below 2^32 (about one refill in eleven) takes the pass of two
  // 32-bit products a limb instead of four.
  void RunPiece(int count) noexcept {
    std::uint64_t* const limbs = n_->limb.data() + pendingNext_;
    pendingCarry_ =
        (pendingProduct_ >> 32) == 0
            ? MulAddPassDownShort(limbs, count, static_cast<std::uint32_t>(pendingProduct_),
                                  pendingCarry_)
            : MulAddPassDown(limbs, count, pendingProduct_, pendingCarry_);
    pendingNext_ += count;
    pendingCount_ -= count;
    if (pendingCount_ == 0) EndPass(pendingCarry_);
  }
#endif

  Limbs* n_;
  std::uint64_t x_;
  int high_;  // limbs of H, at n_->limb[1] and up
  std::uint64_t product_ = 1;
  int pops_ = 0;
#if !PICTOPAK_NATIVE_WIDE
  // The waiting pass: limbs left, piece size, next limb, multiplier, carry.
  int pendingCount_ = 0;
  int pendingStep_ = 0;
  int pendingNext_ = 0;
  std::uint64_t pendingProduct_ = 0;
  std::uint64_t pendingCarry_ = 0;
#endif
};

// The windowed decoding of a packed text: BigClear, then BigRead of the text
// (raising StatusOverflow where BigRead would), then decode(window), whose
// pops take the symbols out as BigPop would; what they leave of the number
// goes back into BigNumber.
template <class Decode>
void DecodeText(const char* text, Decode&& decode) noexcept {
  BigClear();
  Limbs n;
  n.count = 0;
  if (!ReadRadix94(n, text)) RaiseFailure(StatusOverflow);
  SymbolWindow window(n);
  decode(window);
  window.Finish();
  StoreLimbs(n);
}

}  // namespace ppk::core
