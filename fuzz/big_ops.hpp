// The byte code of the big-number fuzz target: each operation is one byte,
// its code modulo OpCount, followed by its operands. Bytes missing at the end
// of the input read as 0.
#pragma once

#include <cstdint>

namespace ppk::fuzz {

enum class BigOp : std::uint8_t {
  Clear,        // BigClear()
  Add,          // 2 bytes, little-endian: BigAdd(value)
  Mul,          // 2 bytes: BigMul(value)
  Div,          // 2 bytes: BigDiv(divisor, &remainder)
  MulRepeated,  // 2 bytes value, 1 byte n: BigMul(value) n + 1 times
  Read,         // 1 byte length n, then n bytes of text: BigRead(text)
  ReadTildes,   // 2 bytes n: BigRead of n mod 800 "~" characters
  Write,        // BigWrite into a buffer of exactly the length it needs
  Push,         // 1 byte: BigPush of record n mod 28 of LevelModel, GreyModel
  Pop,          // 1 byte: BigPop of group n mod 5: the four levels, GreyModel
};

inline constexpr int OpCount = 10;
inline constexpr int MaxTildes = 800;

}  // namespace ppk::fuzz
