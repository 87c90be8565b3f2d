// The base-94 digits of a number held in limbs, for the writer of the
// packed text.
#pragma once

#include <cstdint>

#include "bignum/limbs.hpp"

namespace ppk::core {

// Writes the base-94 digits of n, most significant first and without
// leading zeros, to the characters just before end, and returns how many
// there are (none for zero). Leaves n zero; its limbs are used as working
// room.
int PutDigits(Limbs& n, char* end) noexcept;

// A divisor of size >= 2 limbs whose top limb has its top bit set, for a
// long division: its limbs, the number of its low limbs that are 0, and for
// the limbs from the lowest non-zero one up to the one below its top two
// (m of them), 2^(64 m) minus them; and its top two limbs as a WideDivisor.
struct LongDivisor {
  const std::uint64_t* limb;
  const std::uint64_t* complement;  // indexed like limb
  int size;
  int zeros;  // at most size - 2
  WideDivisor top;
};

// x[0..count) becomes the remainder in x[0..size) and the quotient in
// x[size..count). The top size limbs of x must be below the divisor, so
// that the quotient has count - size limbs.
void DivideLong(std::uint64_t* x, int count, const LongDivisor& divisor) noexcept;
// The same on x and on y, each of count limbs, side by side.
void DivideLongTwo(std::uint64_t* x, std::uint64_t* y, int count,
                   const LongDivisor& divisor) noexcept;

}  // namespace ppk::core
