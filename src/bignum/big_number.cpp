/*
 * Does arithmetic on one unsigned integer in the shared BigNumber, stored as base-256 digits,
 * lowest first, in the first wordCount cells. Multiplying and then adding appends a digit;
 * dividing by the same value takes it off as the remainder. Zero has no cells, and the top cell
 * stays nonzero. An overflow in BigAdd or BigMul can come after lower cells have already changed.
 */
#include "bignum/big_number.hpp"

#include "core/failure.hpp"
#include "pictopak.h"

namespace ppk::core {

constinit BigNumberState BigNumber{};

namespace {

// Extends the number by one significant cell holding digit, or fails when all
// 576 cells are already significant.
void AppendCarry(std::uint32_t digit) noexcept {
  if (BigNumber.wordCount >= BigWords) {
    RaiseFailure(StatusOverflow);
  }
  BigNumber.words[BigNumber.wordCount++] = static_cast<std::uint16_t>(digit);
}

void ShiftUpOneCell() noexcept {
  // 575, not 576: the move never makes the last cell significant.
  if (BigNumber.wordCount >= BigWords - 1) {
    RaiseFailure(StatusOverflow);
  }
  for (int k = BigNumber.wordCount; k > 0; --k) {
    BigNumber.words[k] = BigNumber.words[k - 1];
  }
  BigNumber.words[0] = 0;
  ++BigNumber.wordCount;
}

void ShiftDownOneCell(std::uint16_t* remainder) noexcept {
  const int count = BigNumber.wordCount;
  *remainder = BigNumber.words[0];
  for (int k = 0; k + 1 < count; ++k) {
    BigNumber.words[k] = BigNumber.words[k + 1];
  }
  BigNumber.words[count - 1] = 0;
  --BigNumber.wordCount;
}

}  // namespace

// Old digits stay in the cells, but the operations here read only those below wordCount.
void BigClear() noexcept { BigNumber.wordCount = 0; }

void BigAdd(std::uint16_t value) noexcept {
  std::uint32_t carry = value & 0xFFu;
  int i = 0;
  while (i < BigNumber.wordCount && carry != 0) {
    carry += BigNumber.words[i];
    BigNumber.words[i] = static_cast<std::uint16_t>(carry & 0xFFu);
    carry >>= 8;
    ++i;
  }
  if (i == BigNumber.wordCount && carry != 0) {
    AppendCarry(carry);
  }
}

void BigMul(std::uint16_t value) noexcept {
  const std::uint32_t m = value & 0xFFu;
  // Zero must return early: shifting it up would create a zero top cell.
  if (m == 1 || BigNumber.wordCount == 0) {
    return;
  }
  if (m == 0) {
    ShiftUpOneCell();
    return;
  }
  // 200 times 3 is 600: the cell keeps 88 and the carry 2 becomes a new cell.
  std::uint32_t carry = 0;
  for (int k = 0; k < BigNumber.wordCount; ++k) {
    carry += BigNumber.words[k] * m;
    BigNumber.words[k] = static_cast<std::uint16_t>(carry & 0xFFu);
    carry >>= 8;
  }
  if (carry != 0) {
    AppendCarry(carry);
  }
}

void BigDiv(std::uint16_t divisor, std::uint16_t* remainder) noexcept {
  const std::uint32_t d = divisor & 0xFFu;
  if (d == 1 || BigNumber.wordCount == 0) {
    *remainder = 0;
    return;
  }
  if (d == 0) {
    ShiftDownOneCell(remainder);
    return;
  }
  // Long division from the top: 600 is cells 88 and 2, so by 7 the top gives 0, remainder 2, then
  // 600 / 7 gives 85, remainder 5. As partial stays below d between steps, each quotient fits one
  // cell.
  std::uint32_t partial = 0;
  for (int k = BigNumber.wordCount - 1; k >= 0; --k) {
    partial = (partial << 8) + BigNumber.words[k];
    BigNumber.words[k] = static_cast<std::uint16_t>(partial / d);
    partial %= d;
  }
  *remainder = static_cast<std::uint16_t>(partial);
  // A divisor below 256 shortens the number by at most one cell.
  if (BigNumber.words[BigNumber.wordCount - 1] == 0) {
    --BigNumber.wordCount;
  }
}

}  // namespace ppk::core
