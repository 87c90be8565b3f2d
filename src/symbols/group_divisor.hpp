// The divisor of a group's product, its reciprocal found from the group's
// own divisors rather than by a reciprocal's full iteration.
//
// Plain algorithm: Divisor(A) for the product A of up to eight divisors
// r_i from 1 to 256: s = the leading zeros of A, N = A << s, and the
// reciprocal floor((2^128 - 1) / N) - 2^64, which ReciprocalWord makes from
// an 11-bit table estimate by three refining steps and a last correction.
//
// Identity: the product f of the doubles 1/r_i (each from a table) is 1/A
// within a relative 2^-48, so f 2^(97 - s) is within 2^-14 of 2^97 / N,
// and from that ReciprocalWord's third refining step and last correction,
// taken as they are, give the same reciprocal (ReciprocalNear).
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "bignum/limbs.hpp"

namespace ppk::core {

// 1/r for the divisor r of a record by its range's low byte (0 standing for
// 256), rounded to the nearest double: a relative error of at most 2^-53.
inline constexpr std::array<double, 256> InverseByByte = [] {
  std::array<double, 256> table{};
  for (int b = 0; b < 256; ++b) table[static_cast<std::size_t>(b)] = 1.0 / (b == 0 ? 256 : b);
  return table;
}();

// 2^(97 - s) for s from 0 to 63, each exact.
inline constexpr std::array<double, 64> EstimateScales = [] {
  std::array<double, 64> table{};
  for (int s = 0; s < 64; ++s) {
    double scale = 1.0;
    for (int k = 0; k < 97 - s; ++k) scale *= 2.0;
    table[static_cast<std::size_t>(s)] = scale;
  }
  return table;
}();

// Divisor(product), for the product of at most eight divisors from 1 to
// 256, given the product of their InverseByByte entries, inverse. That is
// within a relative 2^-48 of 1 / product: the product of at most fifteen
// roundings to double of exact values (eight table entries and seven
// products), each within 2^-52 in any rounding mode, is that close. With
// s the product's leading zeros, inverse 2^(97 - s) is then within
// 2^34 2^-48 = 2^-14 of 2^97 / norm (scaling by a power of two is exact),
// as ReciprocalNear needs. The power comes from a table: a load beside the
// inverse's products, where making its bits (as the product divisor does,
// once a batch) lengthened the chain to the reciprocal (pack 1.03).
inline Divisor GroupDivisor(std::uint64_t product, double inverse) noexcept {
  return Divisor(product,
                 inverse * EstimateScales[static_cast<std::size_t>(std::countl_zero(product))]);
}

}  // namespace ppk::core
