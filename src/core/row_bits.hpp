// A row of one-byte cells as a word of bits, for the passes that look at
// many pixels at once.
//
// Plain algorithm: bit i of the word is 1 when cell i is non-zero.
// Identity (little-endian hosts, eight cells per load): for a byte b,
// b | ((b & 0x7F) + 0x7F) has its top bit set exactly when b is non-zero,
// and one multiplication gathers the eight top bits into one byte.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace ppk::core {

// Bit i is set when cells[i] is non-zero, for i from 0 to 8 * words - 1.
template <int Words>
std::uint64_t RowBits(const std::uint8_t* cells) noexcept {
  static_assert(Words >= 1 && Words <= 8);
  std::uint64_t bits = 0;
  for (int w = 0; w < Words; ++w) {
    std::uint64_t eight = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&eight, cells + 8 * w, 8);
      // The top bit of each byte becomes "this byte is non-zero": adding 0x7F
      // to its low seven bits carries into the top bit unless they are all
      // zero, and never beyond the byte.
      constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7Fu;
      const std::uint64_t set = (eight | ((eight & Low7) + Low7)) & ~Low7;
      // Byte j's bit, at 8j + 7, goes to bit 56 + j (the term 2^(49 - 7j));
      // the other terms put it at 56 + 8j - 7k, distinct for every j and k
      // and outside bits 56 to 63, so nothing carries into them.
      eight = (set * 0x0002040810204081u) >> 56;
    } else {
      for (int j = 0; j < 8; ++j) {
        eight |= static_cast<std::uint64_t>(cells[8 * w + j] != 0 ? 1 : 0) << j;
      }
    }
    bits |= eight << (8 * w);
  }
  return bits;
}

// Bytes j = 0 to 7 of v at p + j, byte 0 the lowest, on every byte order.
inline void StoreLittle64(std::uint8_t* p, std::uint64_t v) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 8);
  } else {
    for (int j = 0; j < 8; ++j) p[j] = static_cast<std::uint8_t>(v >> (8 * j));
  }
}

// Byte j of entry b is bit j of b: eight cells from eight bits, the same in
// memory on every byte order.
inline constexpr std::array<std::array<std::uint8_t, 8>, 256> BitCells = [] {
  std::array<std::array<std::uint8_t, 8>, 256> cells{};
  for (int b = 0; b < 256; ++b) {
    for (int j = 0; j < 8; ++j) {
      cells[static_cast<std::size_t>(b)][static_cast<std::size_t>(j)] =
          static_cast<std::uint8_t>((b >> j) & 1);
    }
  }
  return cells;
}();

// The other way: cells[i] = bit i of bits, 0 or 1, for i from 0 to 8 *
// words - 1.
template <int Words>
void StoreRowBits(std::uint8_t* cells, std::uint64_t bits) noexcept {
  static_assert(Words >= 1 && Words <= 8);
  for (int w = 0; w < Words; ++w) {
    std::memcpy(cells + 8 * w, BitCells[(bits >> (8 * w)) & 255].data(), 8);
  }
}

// StoreRowBits for each word of rows in turn, row y's cells from cells +
// 8 * Words * y, and the same of other at otherCells, in one pass. On
// little-endian hosts byte w of a word as it lies in memory is its bits 8w
// to 8w + 7, so each is loaded as it is rather than shifted out of the
// word: one instruction fewer per eight cells.
template <int Words, std::size_t Rows>
void StoreRowsBits(std::uint8_t* cells, std::uint8_t* otherCells,
                   const std::array<std::uint64_t, Rows>& rows,
                   const std::array<std::uint64_t, Rows>& other) noexcept {
  static_assert(Words >= 1 && Words <= 8);
  for (std::size_t y = 0; y < Rows; ++y) {
    const std::size_t at = 8 * Words * y;
    if constexpr (std::endian::native == std::endian::little) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(rows.data() + y);
      const auto* otherBytes = reinterpret_cast<const unsigned char*>(other.data() + y);
      for (int w = 0; w < Words; ++w) {
        std::memcpy(cells + at + 8 * w, BitCells[bytes[w]].data(), 8);
        std::memcpy(otherCells + at + 8 * w, BitCells[otherBytes[w]].data(), 8);
      }
    } else {
      StoreRowBits<Words>(cells + at, rows[y]);
      StoreRowBits<Words>(otherCells + at, other[y]);
    }
  }
}

}  // namespace ppk::core
