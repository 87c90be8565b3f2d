#include "facetext/face_text.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/face_grid.hpp"
#include "core/failure.hpp"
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

// Scans the text, storing the accepted digit values at the front of buf, and
// returns how many were accepted. The write position never passes the read
// position, so no unread character is overwritten; the zero bytes it may
// write are harmless because the length is measured before the scan.
int AcceptDigits(char* buf) noexcept {
  const std::size_t length = std::strlen(buf);
  int count = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t k = CharClasses[static_cast<unsigned char>(buf[i])];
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

// The four cells of a digit's value, most significant bit first, as they lie
// in memory.
constexpr std::array<std::array<std::uint8_t, PixelsPerDigit>, 16> DigitCells = [] {
  std::array<std::array<std::uint8_t, PixelsPerDigit>, 16> cells{};
  for (int v = 0; v < 16; ++v) {
    for (int c = 0; c < PixelsPerDigit; ++c) {
      cells[static_cast<std::size_t>(v)][static_cast<std::size_t>(c)] =
          static_cast<std::uint8_t>((v >> (3 - c)) & 1);
    }
  }
  return cells;
}();

}  // namespace

void ReadFace(char* buf) noexcept {
  if (AcceptDigits(buf) < FaceDigits) {
    RaiseFailure(StatusMissingDigits);
  }
  for (int d = 0; d < FaceDigits; ++d) {
    std::memcpy(FaceGrid.data() + d * PixelsPerDigit,
                DigitCells[static_cast<unsigned char>(buf[d])].data(), PixelsPerDigit);
  }
}

void WriteFace(char* buf) noexcept {
  char* out = buf;
  for (int y = 0; y < FaceSide; ++y) {
    const std::uint8_t* row = FaceGrid.data() + y * FaceSide;
    for (int g = 0; g < GroupsPerRow; ++g) {
      *out++ = '0';
      *out++ = 'x';
      for (int i = 0; i < DigitsPerGroup; ++i) {
        const std::uint8_t* cells = row + (g * DigitsPerGroup + i) * PixelsPerDigit;
        int value = 0;
        for (int c = 0; c < PixelsPerDigit; ++c) {
          value = 2 * value + (cells[c] != 0 ? 1 : 0);
        }
        *out++ = HexAlphabet[static_cast<std::size_t>(value)];
      }
      *out++ = ',';
    }
    *out++ = '\n';
  }
  *out = '\0';
}

}  // namespace ppk::core
