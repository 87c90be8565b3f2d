// The number as printable text, nine or eighteen base-94 digits per pass.
//
// Plain algorithm: reading makes N := 94 N + k for every digit k of the
// text, one pass over the number per digit; writing divides by 94 until N
// is 0 and puts the remainders out most significant first.
// Identity: nine digits at once make 94^9 N + (the nine as one number),
// one multiply-add pass for nine digits. The digits of the write side come
// from radix94_digits.cpp.

#include "bignum/radix94.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "bignum/big_number.hpp"
#include "bignum/limbs.hpp"
#include "bignum/radix94_digits.hpp"
#include "bignum/wide.hpp"
#include "core/failure.hpp"
#include "pictopak.h"

namespace ppk::core {

namespace {

// Digit characters of the last number written, made least significant
// first from the end backwards, so that they read most significant first
// up to the end.
// A face never needs more than 608 digits, but BigWrite is exported and any
// number the big number can hold must come out whole, so the scratch is
// sized for the largest.
constinit std::array<char, MaxPrintDigits> DigitScratch{};

// Nine base-94 digits make one step: 94^9 < 2^64.
constexpr int GroupDigits = 9;

constexpr std::array<std::uint64_t, GroupDigits + 1> PowersOf94 = [] {
  std::array<std::uint64_t, GroupDigits + 1> powers{};
  powers[0] = 1;
  for (int i = 1; i <= GroupDigits; ++i) powers[i] = powers[i - 1] * PrintRadix;
  return powers;
}();

}  // namespace

namespace {

// Whether the nine bytes from p are all digits, and if so their value as a
// group, the first most significant: what nine steps of group = group * 94 +
// digit give. On little-endian hosts eight of them come from one load, byte
// i of the load being p[i], tested and combined side by side:
// - a byte b below 128 is a digit when b + 95 reaches 128 (b >= 33) and b +
//   1 does not (b <= 126); neither sum carries out of its byte;
// - the digits' values d, then in each 16-bit lane d_even * 94 + d_odd, in
//   each 32-bit lane the same by 94^2, and last by 94^4: no lane's value
//   reaches its width (94^8 < 2^64), so no step carries between lanes.
bool NineDigits(const char* p, std::uint64_t& group) noexcept {
  std::uint64_t value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, p, 8);
    constexpr std::uint64_t Ones = 0x0101010101010101u, Tops = 0x8080808080808080u;
    const std::uint64_t low = bytes + 95 * Ones, high = bytes + Ones;
    if ((bytes & Tops) != 0 || (low & ~high & Tops) != Tops) return false;
    std::uint64_t d = bytes - unsigned{FirstPrintable} * Ones;
    d = (d & 0x00FF00FF00FF00FFu) * PrintRadix + ((d >> 8) & 0x00FF00FF00FF00FFu);
    d = (d & 0x0000FFFF0000FFFFu) * PowersOf94[2] + ((d >> 16) & 0x0000FFFF0000FFFFu);
    value = (d & 0xFFFFFFFFu) * PowersOf94[4] + (d >> 32);
  } else {
    for (int i = 0; i < 8; ++i) {
      const unsigned digit = static_cast<unsigned char>(p[i]) - unsigned{FirstPrintable};
      if (digit > unsigned{LastPrintable - FirstPrintable}) return false;
      value = value * PrintRadix + digit;
    }
  }
  const unsigned last = static_cast<unsigned char>(p[8]) - unsigned{FirstPrintable};
  if (last > unsigned{LastPrintable - FirstPrintable}) return false;
  group = value * PrintRadix + last;
  return true;
}

}  // namespace

// Digit by digit the number becomes N * 94 + digit, which overflows exactly
// when the value reaches 256^576. Nine digits at once make the same value,
// N * 94^9 + (the nine digits as one number), with one pass over the limbs
// instead of nine over the cells. No value on the way ever decreases, so
// the running value reaches 256^576 at some digit exactly when it does at
// the end of that digit's group: both forms fail on the same texts. Where the
// digit form stops within the group does not matter, since what the number
// holds after a failure is left open.
bool ReadRadix94(Limbs& n, const char* buf) noexcept {
  const char* const end = buf + std::strlen(buf);
  std::uint64_t group = 0;
  int digits = 0;
  for (const char* p = buf; p != end; ++p) {
    // A whole group at once where the next nine bytes are all digits.
    std::uint64_t nine = 0;
    while (digits == 0 && end - p >= GroupDigits && NineDigits(p, nine)) {
      if (!MulAdd(n, PowersOf94[GroupDigits], nine)) return false;
      p += GroupDigits;
    }
    if (p == end) break;
    // One unsigned test for "33 to 126": every other byte, 128 to 255
    // included, falls outside once 33 is taken off.
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{FirstPrintable};
    if (digit <= unsigned{LastPrintable - FirstPrintable}) {
      group = group * PrintRadix + digit;
      if (++digits == GroupDigits) {
        if (!MulAdd(n, PowersOf94[GroupDigits], group)) return false;
        group = 0;
        digits = 0;
      }
    }
  }
  return digits == 0 || MulAdd(n, PowersOf94[static_cast<std::size_t>(digits)], group);
}

void BigRead(const char* buf) noexcept {
  Limbs n;
  LoadLimbs(n);
  if (!ReadRadix94(n, buf)) RaiseFailure(StatusOverflow);
  // BigRead never shortens the number, so like the digit form this writes
  // no cell above the new length.
  StoreLimbs(n);
}

// The digits come from PutDigits, most significant first, up to the end of
// the scratch.
void WriteRadix94(Limbs& n, char* buf) noexcept {
  char* const end = DigitScratch.data() + MaxPrintDigits;
  int digits = PutDigits(n, end);
  // The lines: a blank, then up to 71 digits on the first and 78 on each
  // later one, each ended by a newline; the last line ends with the
  // digits, full or not, and zero digits make one empty line. This is what
  // putting out the digits one by one with a column counter writes.
  char* out = buf;
  const char* next = end - digits;
  int room = LineColumns - FirstLineOffset;
  for (;;) {
    *out++ = ' ';
    const int line = digits < room ? digits : room;
    std::memcpy(out, next, static_cast<std::size_t>(line));
    out += line;
    next += line;
    digits -= line;
    *out++ = '\n';
    if (digits == 0) break;
    room = LineColumns;
  }
  *out = '\0';
}

void BigWrite(char* buf) noexcept {
  Limbs n;
  LoadLimbs(n);
  WriteRadix94(n, buf);
  BigNumber.wordCount = 0;
}

}  // namespace ppk::core
