#include "facetext/face_text.hpp"

#include <algorithm>
#include <array>
#include <bit>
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

// Eight characters from p, the first in the low byte, on every byte order.
std::uint64_t LoadEight(const char* p) noexcept {
  std::uint64_t eight = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&eight, p, 8);
  } else {
    for (int j = 7; j >= 0; --j) eight = (eight << 8) | static_cast<unsigned char>(p[j]);
  }
  return eight;
}

// The low four bytes of values at p, the lowest first.
void StoreFour(char* p, std::uint64_t values) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    const auto four = static_cast<std::uint32_t>(values);
    std::memcpy(p, &four, 4);
  } else {
    for (int j = 0; j < 4; ++j) p[j] = static_cast<char>((values >> (8 * j)) & 0xFFu);
  }
}

void StoreEight(char* p, std::uint64_t values) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &values, 8);
  } else {
    StoreFour(p, values);
    StoreFour(p + 4, values >> 32);
  }
}

inline constexpr std::uint64_t EveryByte = 0x0101010101010101u;
inline constexpr std::uint64_t TopBits = 0x80 * EveryByte;

// CharClasses for eight characters at once, where none has its top bit
// set: the top bit of each byte of the result is set where the character
// is a hexadecimal digit, and values receives each digit's value in its
// byte. A byte c below 128 is a digit when c ^ 0x30 is at most 9, or when c
// | 0x20 is 0x61 to 0x66 ("a" to "f" and "A" to "F"); adding 0x80 - n to a
// byte of at most 0x7F sets its top bit exactly when it is at least n, and
// never carries into the next byte. The value is the low four bits, plus 9
// for a letter, which of the digits only the letters have bit 6 set.
constexpr std::uint64_t HexDigits(std::uint64_t chars, std::uint64_t& values) noexcept {
  const std::uint64_t decimal = ~((chars ^ (0x30 * EveryByte)) + 0x76 * EveryByte);
  const std::uint64_t letter = chars | 0x20 * EveryByte;
  const std::uint64_t alpha = (letter + 0x1F * EveryByte) & ~(letter + 0x19 * EveryByte);
  values = (chars & 0x0F * EveryByte) + 9 * ((chars >> 6) & EveryByte);
  return decimal | alpha;
}

static_assert([] {
  // Against CharClasses, for every byte below 128 in every place among
  // commas.
  for (int c = 0; c < 128; ++c) {
    for (int j = 0; j < 8; ++j) {
      const std::uint64_t chars = (0x2C * EveryByte & ~(std::uint64_t{0xFF} << (8 * j))) |
                                  (static_cast<std::uint64_t>(c) << (8 * j));
      std::uint64_t values = 0;
      const std::uint64_t digits = HexDigits(chars, values) & TopBits;
      const int k = CharClasses[static_cast<std::size_t>(c)];
      if (digits != (k < ClassX ? std::uint64_t{0x80} << (8 * j) : 0)) return false;
      if (k < ClassX && ((values >> (8 * j)) & 0xFF) != static_cast<std::uint64_t>(k)) return false;
    }
  }
  return true;
}());

// A line of canonical face text: three groups of "0x" (or "0X"), four
// digits and ",", then a newline, 22 characters. With room for twelve more
// digits the one-by-one scan accepts each group's "0", drops it at the "x"
// and accepts the four digits, which land where the "0" went; the commas
// and the newline change nothing. So the line is taken in one step, its 22
// characters read before any value is written over them (the values go at
// count, which is at most i). The three windows of eight characters start
// at the three groups; the last ends with the newline. False, changing
// nothing, if the text at i is anything else.
inline constexpr std::size_t TextLine = 22;
constexpr std::uint64_t GroupMask = 0x00FF00000000DFFFu;   // "0", "x" or "X", ","
constexpr std::uint64_t GroupChars = 0x002C000000005830u;  // of "0x....,"
constexpr std::uint64_t LastMask = 0xFFFF00000000DFFFu;    // and the newline
constexpr std::uint64_t LastChars = 0x0A2C000000005830u;

// The three windows of a line at p, and whether they hold its fixed
// characters.
struct LineWindows {
  std::uint64_t first, second, third;
};

LineWindows LoadLine(const char* p) noexcept {
  return {LoadEight(p), LoadEight(p + 7), LoadEight(p + 14)};
}

constexpr std::uint64_t FrameMismatch(const LineWindows& line) noexcept {
  return ((line.first & GroupMask) ^ GroupChars) | ((line.second & GroupMask) ^ GroupChars) |
         ((line.third & LastMask) ^ LastChars);
}

// The digits of two groups (characters 2 to 5 of each window) as one word.
constexpr std::uint64_t GroupDigits(std::uint64_t first, std::uint64_t second) noexcept {
  return ((first >> 16) & 0xFFFFFFFFu) | ((second << 16) & ~std::uint64_t{0xFFFFFFFFu});
}

bool TakeLine(char* buf, std::size_t i, int count) noexcept {
  const LineWindows line = LoadLine(buf + i);
  if (FrameMismatch(line) != 0) return false;
  std::uint64_t values = 0, lastValues = 0;
  const std::uint64_t chars = GroupDigits(line.first, line.second), lastChars = line.third >> 16;
  const std::uint64_t digits =
      HexDigits(chars, values) & (HexDigits(lastChars, lastValues) | ~std::uint64_t{0xFFFFFFFFu});
  // HexDigits takes characters below 128: any other is no digit.
  if ((digits & ~(chars | lastChars) & TopBits) != TopBits) return false;
  StoreEight(buf + count, values);
  StoreFour(buf + count + 8, lastValues);
  return true;
}

// Two lines the same way, from text to values, with room for 24 digits:
// their six groups' digits fill three words.
bool TakeTwoLines(const char* text, char* values) noexcept {
  const LineWindows one = LoadLine(text), two = LoadLine(text + TextLine);
  if ((FrameMismatch(one) | FrameMismatch(two)) != 0) return false;
  std::array<std::uint64_t, 3> words{};
  const std::array<std::uint64_t, 3> chars{GroupDigits(one.first, one.second),
                                           GroupDigits(one.third, two.first),
                                           GroupDigits(two.second, two.third)};
  const std::uint64_t digits =
      HexDigits(chars[0], words[0]) & HexDigits(chars[1], words[1]) & HexDigits(chars[2], words[2]);
  // HexDigits takes characters below 128: any other is no digit.
  if ((digits & ~(chars[0] | chars[1] | chars[2]) & TopBits) != TopBits) return false;
  for (std::size_t w = 0; w < words.size(); ++w) StoreEight(values + 8 * w, words[w]);
  return true;
}

// Up to pairs pairs of canonical lines from text, with TakeTwoLines, their
// digits' values to values; returns how many pairs it took. Each pair's
// values are written before the next is read, and never past it.
std::size_t TakeLinePairs(const char* text, char* values, std::size_t pairs) noexcept {
  std::size_t taken = 0;
  constexpr std::size_t PairDigits = 2 * GroupsPerRow * DigitsPerGroup;
  while (taken < pairs && TakeTwoLines(text + 2 * TextLine * taken, values + PairDigits * taken)) {
    ++taken;
  }
  return taken;
}

// Scans the text, storing the accepted digit values at the front of buf, and
// returns how many were accepted. The write position never passes the read
// position, so no unread character is overwritten; the zero bytes it may
// write are harmless because the length is measured before the scan. A line
// of canonical text, or two, is taken in one step (TakeLine, TakeTwoLines),
// anything else one character at a time.
int AcceptDigits(char* buf) noexcept {
  const std::size_t length = std::strlen(buf);
  int count = 0;
  for (std::size_t i = 0; i < length; ++i) {
    constexpr int LineDigits = GroupsPerRow * DigitsPerGroup;
    // As many pairs as both the text and the room for digits can hold,
    // counted first: the loop then keeps less in its registers.
    const std::size_t pairs =
        std::min((length - i) / (2 * TextLine),
                 static_cast<std::size_t>(FaceDigits - count) / (2 * LineDigits));
    const std::size_t taken = TakeLinePairs(buf + i, buf + count, pairs);
    i += 2 * TextLine * taken;
    count += static_cast<int>(2 * LineDigits * taken);
    while (i + TextLine <= length && count + LineDigits <= FaceDigits && TakeLine(buf, i, count)) {
      i += TextLine;
      count += LineDigits;
    }
    if (i == length) break;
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

// The eight cells of two digits' values (the first in the low nibble of the
// index), each digit's most significant bit first, as they lie in memory.
constexpr std::array<std::array<std::uint8_t, 2 * PixelsPerDigit>, 256> DigitPairCells = [] {
  std::array<std::array<std::uint8_t, 2 * PixelsPerDigit>, 256> cells{};
  for (int v = 0; v < 256; ++v) {
    for (int c = 0; c < 2 * PixelsPerDigit; ++c) {
      const int digit = c < PixelsPerDigit ? v & 15 : v >> 4;
      cells[static_cast<std::size_t>(v)][static_cast<std::size_t>(c)] =
          static_cast<std::uint8_t>((digit >> (PixelsPerDigit - 1 - c % PixelsPerDigit)) & 1);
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
  // Pixel p from bit 8 >> (p mod 4) of digit p div 4, eight digits at a
  // time: with values of at most 15, byte 2k of v | (v >> 4) is digit 2k
  // with digit 2k + 1 above it, the index of their eight cells.
  for (int d = 0; d < FaceDigits; d += 8) {
    const std::uint64_t eight = LoadEight(buf + d);
    const std::uint64_t pairs = eight | (eight >> 4);
    for (int k = 0; k < 4; ++k) {
      std::memcpy(FaceGrid.data() + (d + 2 * k) * PixelsPerDigit,
                  DigitPairCells[(pairs >> (16 * k)) & 0xFFu].data(), 2 * PixelsPerDigit);
    }
  }
}

namespace {

// Sixteen digit values (at most 15 each) as the pixels they stand for, in
// the order of their cells: bit 4j + i is the bit of value 8 >> i of digit
// j, digits 0 to 7 from the bytes of low and 8 to 15 from those of high.
// The values are first packed into nibbles (each step closes the gaps of
// the pieces before: bytes, then halves of 16 bits, then of 32), which puts
// bit 3 - i of digit j at 4j + 3 - i; swapping the bits of every pair, then
// the pairs of every nibble, turns each nibble's order around.
constexpr std::uint64_t DigitBits(std::uint64_t low, std::uint64_t high) noexcept {
  const auto pack = [](std::uint64_t v) {
    v = (v | (v >> 4)) & 0x00FF00FF00FF00FFu;
    v = (v | (v >> 8)) & 0x0000FFFF0000FFFFu;
    return (v | (v >> 16)) & 0xFFFFFFFFu;
  };
  std::uint64_t bits = pack(low) | (pack(high) << 32);
  bits = ((bits >> 1) & 0x5555555555555555u) | ((bits & 0x5555555555555555u) << 1);
  return ((bits >> 2) & 0x3333333333333333u) | ((bits & 0x3333333333333333u) << 2);
}

static_assert(DigitBits(0x08, 0) == 0x1 && DigitBits(0x01, 0) == 0x8 &&
              DigitBits(0x0C00, 0) == 0x30 && DigitBits(0, 0x0100) == 0x8ull << 36 &&
              DigitBits(0x0F0E0D0C0B0A0908u, 0x0706050403020100u) == 0xE6A2C480F7B3D591u);

}  // namespace

// ReadFace's digits into words of bits rather than cells, two rows (24
// digits, three loads of eight) at a time.
void ReadFaceRows(char* buf, FaceRows& rows) noexcept {
  if (AcceptDigits(buf) < FaceDigits) {
    RaiseFailure(StatusMissingDigits);
  }
  constexpr int RowDigits = FaceSide / PixelsPerDigit;
  for (int y = 0; y < FaceSide; y += 2) {
    const char* digits = buf + y * RowDigits;
    const std::uint64_t first = LoadEight(digits), second = LoadEight(digits + 8),
                        third = LoadEight(digits + 16);
    // Digits 0 to 15, and 16 to 23 with (ignored) digits 24 to 31 above.
    const std::uint64_t front = DigitBits(first, second);
    const std::uint64_t back = DigitBits(third, 0);
    rows[static_cast<std::size_t>(y)] = front & ((std::uint64_t{1} << FaceSide) - 1);
    rows[static_cast<std::size_t>(y) + 1] = (front >> FaceSide) | ((back & 0xFFFFFFFFu) << 16);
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
  // Unrolled, as -O3 does by itself: -O2 builds kept the loop, whose
  // counting and index arithmetic cost more than the digits' stores.
#pragma GCC unroll 6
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
