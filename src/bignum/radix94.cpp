#include "bignum/radix94.hpp"

#include <array>
#include <cstdint>

#include "bignum/big_number.hpp"

namespace ppk::core {

namespace {

// Digit characters of the last number written, least significant first.
// A face never needs more than 608 digits, but BigWrite is exported and any
// number the big number can hold must come out whole, so the scratch is
// sized for the largest.
constinit std::array<char, MaxPrintDigits> DigitScratch{};

}  // namespace

void BigRead(const char* buf) noexcept {
  for (const char* p = buf; *p != '\0'; ++p) {
    const int k = static_cast<signed char>(*p);
    if (k >= FirstPrintable && k <= LastPrintable) {
      BigMul(PrintRadix);
      BigAdd(static_cast<std::uint16_t>(k - FirstPrintable));
    }
  }
}

void BigWrite(char* buf) noexcept {
  int digits = 0;
  while (BigNumber.wordCount > 0) {
    std::uint16_t r = 0;
    BigDiv(PrintRadix, &r);
    DigitScratch[digits++] = static_cast<char>(r + FirstPrintable);
  }
  char* out = buf;
  int column = FirstLineOffset;
  *out++ = ' ';
  while (digits > 0) {
    if (column == 0) {
      *out++ = ' ';
    }
    *out++ = DigitScratch[--digits];
    if (++column == LineColumns) {
      *out++ = '\n';
      column = 0;
    }
  }
  if (column > 0) {
    *out++ = '\n';
  }
  *out = '\0';
}

}  // namespace ppk::core
