// Coding of the whole transformed picture as nine 16x16 blocks.
#pragma once

namespace ppk::core {

inline constexpr int BlockSide = 16;
inline constexpr int FaceBlocks = 9;

// Codes FaceGrid into packed text over buf (625 bytes at most).
void CompAll(char* buf) noexcept;
// Reads packed text, clears FaceGrid and decodes the transformed picture.
void UnCompAll(const char* buf) noexcept;

// The parts of the two, on their own (the benchmarks time them one by one).
// Pushes the symbols of the nine blocks of FaceGrid onto the symbol stack.
void ProduceSymbols() noexcept;
// Clears the number and codes the whole stack into it, top entry first.
void CodeSymbolStack() noexcept;
// Clears FaceGrid and decodes the nine blocks from the number.
void DecodeBlocks() noexcept;

}  // namespace ppk::core
