#include "facetext/face_text.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/face_grid.hpp"
#include "core/failure.hpp"
#include "core/row_bits.hpp"
#include "pictopak.h"

namespace ppk::core {

namespace {

inline constexpr std::string_view HexAlphabet = "0123456789ABCDEF";
inline constexpr int GroupsPerRow = 3;
inline constexpr int DigitsPerGroup = 4;
inline constexpr int PixelsPerDigit = 4;

// What a byte of face text is: a hexadecimal digit's value, or one of these.
inline constexpr std::uint8_t ClassX = 16;      // "x" or "X"
inline constexpr std::uint8_t ClassOther = 17;  // ignored

// Bytes 128 to 255, negative as signed characters, are no digit.
constexpr std::array<std::uint8_t, 256> CharClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    std::uint8_t k = ClassOther;
    if (c >= '0' && c <= '9') k = static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') k = static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') k = static_cast<std::uint8_t>(c - 'a' + 10);
    if (c == 'x' || c == 'X') k = ClassX;
    classes[static_cast<std::size_t>(c)] = k;
  }
  return classes;
}();

// The canonical group "0x" and four digits, at i (whose "0" the caller has
// seen): with room for four more digits, the one-by-one scan accepts the
// "0", drops it at the "x" and accepts the four, which land where the "0"
// went. So the group is taken in one step, its six characters read before
// any value is written over them; i is left on its last character. False,
// changing nothing, if the text at i is anything else.
inline constexpr auto GroupDigits = static_cast<std::size_t>(2 + DigitsPerGroup);
bool TakeGroup(char* buf, std::size_t& i, int& count) noexcept {
  std::array<std::uint8_t, GroupDigits> k{};
  for (std::size_t j = 1; j < GroupDigits; ++j) {
    k[j] = CharClasses[static_cast<unsigned char>(buf[i + j])];
  }
  if (k[1] != ClassX || (k[2] | k[3] | k[4] | k[5]) >= ClassX) {
    return false;
  }
  for (std::size_t j = 0; j < GroupDigits - 2; ++j) {
    buf[static_cast<std::size_t>(count) + j] = static_cast<char>(k[2 + j]);
  }
  count += DigitsPerGroup;
  i += GroupDigits - 1;
  return true;
}

// Scans the text, storing the accepted digit values at the front of buf, and
// returns how many were accepted. The write position never passes the read
// position, so no unread character is overwritten; the zero bytes it may
// write are harmless because the length is measured before the scan.
int AcceptDigits(char* buf) noexcept {
  const std::size_t length = std::strlen(buf);
  int count = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t k = CharClasses[static_cast<unsigned char>(buf[i])];
    if (k == 0 && i + GroupDigits <= length && count + DigitsPerGroup <= FaceDigits &&
        TakeGroup(buf, i, count)) {
      continue;
    }
    if (k < ClassX) {
      if (count == FaceDigits) {
        Outcome = StatusExcessDigits;
        break;
      }
      buf[count++] = static_cast<char>(k);
    } else if (k == ClassX) {
      // The "0" of "0x" is taken as a digit first, then dropped here.
      if (count > 0 && buf[count - 1] == 0) {
        --count;
      }
    }
  }
  return count;
}

// The eight cells of two digits' values (the first in the high nibble of
// the index), most significant bit first, as they lie in memory.
constexpr std::array<std::array<std::uint8_t, 2 * PixelsPerDigit>, 256> DigitPairCells = [] {
  std::array<std::array<std::uint8_t, 2 * PixelsPerDigit>, 256> cells{};
  for (int v = 0; v < 256; ++v) {
    for (int c = 0; c < 2 * PixelsPerDigit; ++c) {
      cells[static_cast<std::size_t>(v)][static_cast<std::size_t>(c)] =
          static_cast<std::uint8_t>((v >> (7 - c)) & 1);
    }
  }
  return cells;
}();

// One line of canonical face text before its digits are put in.
inline constexpr int GroupLength = 7;  // "0x", four digits, ","
inline constexpr int LineLength = GroupsPerRow * GroupLength + 1;
constexpr std::array<char, LineLength> LineFrame = [] {
  std::array<char, LineLength> line{};
  for (int g = 0; g < GroupsPerRow; ++g) {
    const std::string_view frame = "0x0000,";
    for (int i = 0; i < GroupLength; ++i) {
      line[static_cast<std::size_t>(g * GroupLength + i)] = frame[static_cast<std::size_t>(i)];
    }
  }
  line[LineLength - 1] = '\n';
  return line;
}();

// The two digits of eight cells given as bits, the first cell in bit 0.
constexpr std::array<std::array<char, 2>, 256> DigitPairs = [] {
  std::array<std::array<char, 2>, 256> pairs{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int d = 0; d < 2; ++d) {
      int value = 0;
      for (int c = 0; c < PixelsPerDigit; ++c) value = 2 * value + ((bits >> (4 * d + c)) & 1);
      pairs[static_cast<std::size_t>(bits)][static_cast<std::size_t>(d)] =
          HexAlphabet[static_cast<std::size_t>(value)];
    }
  }
  return pairs;
}();

}  // namespace

void ReadFace(char* buf) noexcept {
  if (AcceptDigits(buf) < FaceDigits) {
    RaiseFailure(StatusMissingDigits);
  }
  // Pixel p from bit 8 >> (p mod 4) of digit p div 4, two digits at a time.
  for (int d = 0; d < FaceDigits; d += 2) {
    const auto pair = static_cast<std::size_t>((static_cast<unsigned char>(buf[d]) << 4) |
                                               static_cast<unsigned char>(buf[d + 1]));
    std::memcpy(FaceGrid.data() + d * PixelsPerDigit, DigitPairCells[pair].data(),
                2 * PixelsPerDigit);
  }
}

namespace {

// Plain form: for each row and each of its twelve digits, the four cells
// from column 4i, the first in the digit's bit of value 8, pick a character
// of HexAlphabet; "0x" before every four digits, "," after, "\n" after each
// row. Here a row's cells come as one word of bits (bit x for column x) and
// each byte of it, eight cells, gives its two digits from one table entry:
// the same characters in the same places, written as the fixed frame of a
// line and its digits put in.
void WriteFaceLine(std::uint64_t cells, char* line) noexcept {
  std::memcpy(line, LineFrame.data(), LineLength);
  for (int b = 0; b < FaceSide / 8; ++b) {
    // Bytes 0 and 1 of the row fill group 0's digits, 2 and 3 group 1's.
    const int at = (b / 2) * GroupLength + 2 + (b % 2) * 2;
    std::memcpy(line + at, DigitPairs[(cells >> (8 * b)) & 255].data(), 2);
  }
}

}  // namespace

void WriteFace(char* buf) noexcept {
  for (int y = 0; y < FaceSide; ++y) {
    WriteFaceLine(RowBits<FaceSide / 8>(FaceGrid.data() + y * FaceSide), buf + y * LineLength);
  }
  buf[FaceSide * LineLength] = '\0';
}

void WriteFaceRows(const FaceRows& rows, char* buf) noexcept {
  for (int y = 0; y < FaceSide; ++y) {
    WriteFaceLine(rows[static_cast<std::size_t>(y)], buf + y * LineLength);
  }
  buf[FaceSide * LineLength] = '\0';
}

}  // namespace ppk::core
