/*
 * Packs each row of 48 pixels into three 16-bit groups and prints them in upper-case hex, with a
 * comma after the last group too.
 */
#include "face_bits.hpp"

namespace ppk::imaging {

namespace {

constexpr int GroupsPerRow = 3;
constexpr int BitsPerGroup = 16;
constexpr char HexDigits[] = "0123456789ABCDEF";

}  // namespace

void WriteFaceText(const FaceBits& bits, std::span<char, FaceTextSize + 1> text) {
  std::size_t at = 0;
  for (int row = 0; row < FaceSide; ++row) {
    for (int group = 0; group < GroupsPerRow; ++group) {
      unsigned value = 0;
      for (int bit = 0; bit < BitsPerGroup; ++bit) {
        const int column = group * BitsPerGroup + bit;
        // The leftmost pixel ends in the highest bit: alone in its group it gives 0x8000.
        value = (value << 1) | (bits[row * FaceSide + column] != 0 ? 1u : 0u);
      }
      text[at++] = '0';
      text[at++] = 'x';
      for (int shift = 12; shift >= 0; shift -= 4) text[at++] = HexDigits[(value >> shift) & 0xF];
      text[at++] = ',';
    }
    text[at++] = '\n';
  }
  // Here at is 48 * (3 * 7 + 1) = 1056, the extra element.
  text[at] = '\0';
}

}  // namespace ppk::imaging
