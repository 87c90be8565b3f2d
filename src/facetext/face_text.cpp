#include "facetext/face_text.hpp"

#include <cstring>
#include <string_view>

#include "frame/face_grid.hpp"
#include "frame/failure.hpp"
#include "pictopak.h"

namespace ppk::core {

namespace {

inline constexpr std::string_view HexAlphabet = "0123456789ABCDEF";
inline constexpr int GroupsPerRow = 3;
inline constexpr int DigitsPerGroup = 4;
inline constexpr int PixelsPerDigit = 4;

// Value of a hexadecimal digit, or -1. Bytes 128 to 255 arrive negative.
constexpr int HexValue(int c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Scans the text, storing the accepted digit values at the front of buf, and
// returns how many were accepted. The write position never passes the read
// position, so no unread character is overwritten; the zero bytes it may
// write are harmless because the length is measured before the scan.
int AcceptDigits(char* buf) noexcept {
  const std::size_t length = std::strlen(buf);
  int count = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const int c = static_cast<signed char>(buf[i]);
    const int value = HexValue(c);
    if (value >= 0) {
      if (count == FaceDigits) {
        Status = StatusExcessDigits;
        break;
      }
      buf[count++] = static_cast<char>(value);
    } else if (c == 'x' || c == 'X') {
      // The "0" of "0x" is taken as a digit first, then dropped here.
      if (count > 0 && buf[count - 1] == 0) {
        --count;
      }
    }
  }
  return count;
}

}  // namespace

void ReadFace(char* buf) noexcept {
  if (AcceptDigits(buf) < FaceDigits) {
    RaiseFailure(StatusMissingDigits);
  }
  for (int p = 0; p < FaceCells; ++p) {
    const int digit = buf[p / PixelsPerDigit];
    const int bit = 8 >> (p % PixelsPerDigit);
    FaceGrid[static_cast<std::size_t>(p)] = (digit & bit) != 0 ? 1 : 0;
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
