// The straightforward form of the codec, kept only to test the library's
// faster one against it: every operation written step by step as the format
// defines it, one base-256 digit at a time, with its own copy of the models
// and tables (reference/tables.hpp). It has state of its own, laid
// out like the library's, so both can run on the same input and be compared
// cell by cell. Header-only, for the one test file that uses it.
//
// The operations that can fail run under their own failure exit, as the
// library's exports do, and return the status it left (StatusOk when nothing
// failed).
#pragma once

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstring>

#include "pictopak.h"
#include "tables.hpp"

namespace ppk::reference {

// One cell per pixel of a 48 by 48 face. Four pixels make a hex digit, hence 576 digits, and 576
// is also the capacity of the big number in base-256 digits.
inline constexpr int Cells = 2304;
inline constexpr int Words = 576;
inline constexpr int StackSlots = 4608;

// Base-256 digits, least significant first, one in each 16-bit word. The top digit in use is
// non-zero and zero is the empty number, wordCount 0; Div relies on this when it trims. Words at
// or above wordCount may hold old values.
struct Number {
  std::int32_t wordCount;
  std::array<std::uint16_t, Words> words;
};

// Everything the codec keeps between calls.
struct State {
  // Row by row, 48 cells to a row, each 0 or 1. PushGreys uses the cells as bits of an index, so
  // other non-zero values would pick a wrong entry.
  std::array<std::uint8_t, Cells> faceGrid;
  std::array<std::uint8_t, Cells> sourceCopy;
  Number number;
  // Holds pointers, not copies, so a stacked symbol has to stay alive until Comp has pushed it.
  std::array<const Probability*, StackSlots> symbolStack;
  std::int32_t symbolCount;
  std::int32_t status;
};

// The one instance that all functions here work on. Results pass from call to call through it: the
// grid feeds the symbol stack, the stack feeds the number and the number feeds the text, and
// unpacking goes from text to number to grid.
inline State Ref{};

namespace detail {

using tables::GreyModel;
using tables::LevelModel;

inline constexpr int Side = 48;
// Stack refuses at 4607 symbols, so the last slot stays empty.
inline constexpr int StackLimit = StackSlots - 1;

// A single exit, so guarded calls must not nest: an inner setjmp would replace the outer one and
// be stale once it returned. This is why Pack and Unpack call the unguarded functions.
inline std::jmp_buf Exit;
inline char DigitScratch[704];

// Stores the code first, because the jump ends the current call chain at once. It may run only
// while a Guarded call is active, and the frames it leaves must hold no objects with non-trivial
// destructors.
[[noreturn]] inline void Fail(std::int32_t code) {
  Ref.status = code;
  std::longjmp(Exit, 1);
}

// setjmp gives 0 on the first pass and the body runs; after Fail it gives 1, the body is not
// resumed and the stored status is returned. A body may also set a status without jumping, as
// ReadText does for excess digits, and still finish its work.
template <class Body>
inline std::int32_t Guarded(Body body) {
  Ref.status = StatusOk;
  if (setjmp(Exit) == 0) body();
  return Ref.status;
}

// ---- Big number ------------------------------------------------------------

inline Number& N = Ref.number;

inline void Clear() { N.wordCount = 0; }

// Adds the low byte of value and ripples the carry upwards: {255} plus 1 becomes {0, 1}. Adding 0
// to the empty number leaves it empty. When the carry needs a 577th digit, the lower digits have
// already been changed before the failure.
inline void Add(std::uint16_t value) {
  std::uint32_t carry = value & 0xFFu;
  int i = 0;
  while (i < N.wordCount && carry != 0) {
    carry += N.words[i];
    N.words[i] = static_cast<std::uint16_t>(carry & 0xFFu);
    carry >>= 8;
    ++i;
  }
  if (i == N.wordCount && carry != 0) {
    if (N.wordCount >= Words) Fail(StatusOverflow);
    N.words[N.wordCount++] = static_cast<std::uint16_t>(carry);
  }
}

// Multiplies by the low byte of value, where 0 stands for 256, a factor that does not fit in a
// byte. The empty number stays empty, so no leading zero digits arise.
inline void Mul(std::uint16_t value) {
  const std::uint32_t m = value & 0xFFu;
  if (m == 1 || N.wordCount == 0) return;
  if (m == 0) {
    // The shift by a whole digit is refused from 575 digits on, one digit sooner than the ordinary
    // product below.
    if (N.wordCount >= Words - 1) Fail(StatusOverflow);
    // Moves from the top down so that no digit is overwritten before it has been copied.
    for (int k = N.wordCount; k > 0; --k) N.words[k] = N.words[k - 1];
    N.words[0] = 0;
    ++N.wordCount;
    return;
  }
  std::uint32_t carry = 0;
  for (int k = 0; k < N.wordCount; ++k) {
    carry += N.words[k] * m;
    N.words[k] = static_cast<std::uint16_t>(carry & 0xFFu);
    carry >>= 8;
  }
  // With m at most 255 the carry never exceeds 254, so one extra digit is enough.
  if (carry != 0) {
    if (N.wordCount >= Words) Fail(StatusOverflow);
    N.words[N.wordCount++] = static_cast<std::uint16_t>(carry);
  }
}

// Divides in place and hands back the remainder; as in Mul, 0 stands for 256. For {136, 19} by 94
// the top digit gives 0 and leaves 19, then 19 * 256 + 136 = 5000 gives 53 and leaves 18, so the
// number becomes {53}.
inline void Div(std::uint16_t divisor, std::uint16_t* remainder) {
  const std::uint32_t d = divisor & 0xFFu;
  if (d == 1 || N.wordCount == 0) {
    *remainder = 0;
    return;
  }
  if (d == 0) {
    *remainder = N.words[0];
    // Dividing by 256 drops the lowest digit, which is the remainder, and moves the others down.
    for (int k = 0; k + 1 < N.wordCount; ++k) N.words[k] = N.words[k + 1];
    N.words[N.wordCount - 1] = 0;
    --N.wordCount;
    return;
  }
  std::uint32_t partial = 0;
  for (int k = N.wordCount - 1; k >= 0; --k) {
    partial = (partial << 8) + N.words[k];
    N.words[k] = static_cast<std::uint16_t>(partial / d);
    partial %= d;
  }
  *remainder = static_cast<std::uint16_t>(partial);
  // A divisor below 256 shortens the number by at most one digit, so a single check keeps the top
  // digit non-zero.
  if (N.words[N.wordCount - 1] == 0) --N.wordCount;
}

// ---- Radix-94 text ---------------------------------------------------------

inline void Read(const char* buf) {
  for (const char* p = buf; *p != '\0'; ++p) {
    // Through signed char, bytes from 0x80 up become negative and fall outside 33 to 126, whatever
    // the signedness of plain char.
    const int k = static_cast<signed char>(*p);
    if (k >= 33 && k <= 126) {
      Mul(94);
      Add(static_cast<std::uint16_t>(k - 33));
    }
  }
}

inline void Write(char* buf) {
  int digits = 0;
  while (N.wordCount > 0) {
    std::uint16_t r = 0;
    Div(94, &r);
    // Digits come out least significant first, so they are parked here and copied backwards below.
    // 704 places suffice because 94^704 exceeds 256^576.
    DigitScratch[digits++] = static_cast<char>(r + 33);
  }
  char* out = buf;
  // Starting at 7 makes the first line break after 71 digits instead of 78.
  int column = 7;
  *out++ = ' ';
  while (digits > 0) {
    // The blank is written only once another digit is due, so a text that ends on a full line gets
    // no empty line after it.
    if (column == 0) *out++ = ' ';
    *out++ = DigitScratch[--digits];
    if (++column == 78) {
      *out++ = '\n';
      column = 0;
    }
  }
  // A full last line has already written its newline and reset column to 0. With no digits column
  // is still 7, so zero becomes a blank and a newline.
  if (column > 0) *out++ = '\n';
  *out = '\0';
}

// ---- Symbol coding ---------------------------------------------------------

inline void Stack(const Probability* symbol) {
  if (Ref.symbolCount >= StackLimit) Fail(StatusOverflow);
  Ref.symbolStack[static_cast<std::size_t>(Ref.symbolCount++)] = symbol;
}

// Replaces the number by quotient * 256 + offset + remainder, so its lowest digit falls in the
// symbol's interval and tells Pop which symbol it was. With range 38 and offset 38, 1000 gives
// quotient 26, remainder 12 and the new number 26 * 256 + 50 = 6706.
inline void Push(const Probability* symbol) {
  std::uint16_t remainder = 0;
  Div(symbol->range, &remainder);
  Mul(0);
  Add(static_cast<std::uint16_t>(remainder + symbol->offset));
}

// Undoes Push: 6706 gives digit 50 and quotient 26, the digit selects the symbol with offset 38
// and range 38, and 26 * 38 + 12 restores 1000. The result is never larger than the number before,
// so Pop cannot overflow.
inline std::int32_t Pop(const Probability* group) {
  std::uint16_t digit = 0;
  Div(0, &digit);
  std::int32_t index = 0;
  // The search has no end check; the intervals of a group must cover all digits 0 to 255. An entry
  // with range 0 matches no digit.
  while (!(group[index].offset <= digit && digit < group[index].offset + group[index].range)) {
    ++index;
  }
  Mul(group[index].range);
  Add(static_cast<std::uint16_t>(digit - group[index].offset));
  return index;
}

// ---- Block coding ----------------------------------------------------------

inline const Probability* Group(int level) { return LevelModel.data() + 3 * level; }

inline bool Same(const std::uint8_t* block, int width, int height) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (block[y * Side + x] != block[0]) return false;
    }
  }
  return true;
}

inline bool AllWhite(const std::uint8_t* block, int width, int height) {
  return block[0] == 0 && Same(block, width, height);
}

// Black here means that every 2x2 cell has at least one set pixel, not that all pixels are set.
// The exact pixels follow as grey patterns.
inline bool AllBlack(const std::uint8_t* block, int width, int height) {
  if (width <= 3) {
    return block[0] != 0 || block[1] != 0 || block[Side] != 0 || block[Side + 1] != 0;
  }
  const int w = width / 2, h = height / 2;
  return AllBlack(block, w, h) && AllBlack(block + w, w, h) && AllBlack(block + Side * h, w, h) &&
         AllBlack(block + Side * h + w, w, h);
}

inline void PushGreys(const std::uint8_t* block, int width, int height) {
  if (width <= 3) {
    // The top left pixel has weight 1, top right 2, bottom left 4 and bottom right 8; a cell with
    // only its right column set is pattern 10.
    Stack(&GreyModel[static_cast<std::size_t>(block[0] + 2 * block[1] + 4 * block[Side] +
                                              8 * block[Side + 1])]);
    return;
  }
  const int w = width / 2, h = height / 2;
  PushGreys(block, w, h);
  PushGreys(block + w, w, h);
  PushGreys(block + Side * h, w, h);
  PushGreys(block + Side * h + w, w, h);
}

// Stacks the kind of the block, then its grey patterns or its four quarters, in the order
// UnCompress1 expects. From 16x16 at level 0 the recursion ends at 2x2 on level 3, where a block
// that is not white is always black, so Group is never asked for a level 4.
inline void Compress1(const std::uint8_t* block, int width, int height, int level) {
  if (AllWhite(block, width, height)) {
    Stack(&Group(level)[tables::WhiteKind]);
    return;
  }
  if (AllBlack(block, width, height)) {
    Stack(&Group(level)[tables::BlackKind]);
    PushGreys(block, width, height);
    return;
  }
  Stack(&Group(level)[1]);
  const int w = width / 2, h = height / 2;
  Compress1(block, w, h, level + 1);
  Compress1(block + w, w, h, level + 1);
  Compress1(block + Side * h, w, h, level + 1);
  Compress1(block + Side * h + w, w, h, level + 1);
}

// Only sets pixels and never clears any, so the block must be zero beforehand; UnComp fills the
// grid for that reason.
inline void PopGreys(std::uint8_t* block, int width, int height) {
  if (width <= 3) {
    const std::int32_t pattern = Pop(GreyModel.data());
    if ((pattern & 1) != 0) block[0] = 1;
    if ((pattern & 2) != 0) block[1] = 1;
    if ((pattern & 4) != 0) block[Side] = 1;
    if ((pattern & 8) != 0) block[Side + 1] = 1;
    return;
  }
  const int w = width / 2, h = height / 2;
  PopGreys(block, w, h);
  PopGreys(block + w, w, h);
  PopGreys(block + Side * h, w, h);
  PopGreys(block + Side * h + w, w, h);
}

inline void UnCompress1(std::uint8_t* block, int width, int height, int level) {
  const std::int32_t kind = Pop(Group(level));
  if (kind == tables::BlackKind) {
    PopGreys(block, width, height);
  } else if (kind != tables::WhiteKind) {
    const int w = width / 2, h = height / 2;
    UnCompress1(block, w, h, level + 1);
    UnCompress1(block + w, w, h, level + 1);
    UnCompress1(block + Side * h, w, h, level + 1);
    UnCompress1(block + Side * h + w, w, h, level + 1);
  }
}

// Top left cells of the nine 16x16 blocks. One block row is 16 * 48 = 768 cells.
inline constexpr int BlockOrigins[9] = {0, 16, 32, 768, 784, 800, 1536, 1552, 1568};

inline void Comp(char* buf) {
  for (const int origin : BlockOrigins) Compress1(Ref.faceGrid.data() + origin, 16, 16, 0);
  Clear();
  // Pushes the last symbol first. Pop returns the most recently pushed symbol, so decoding meets
  // the symbols in the order Compress1 stacked them.
  while (Ref.symbolCount > 0) {
    --Ref.symbolCount;
    Push(Ref.symbolStack[static_cast<std::size_t>(Ref.symbolCount)]);
  }
  Write(buf);
}

inline void UnComp(const char* buf) {
  Clear();
  Read(buf);
  // Comes after Read, so a text that overflows the number leaves the old face in place.
  Ref.faceGrid.fill(0);
  for (const int origin : BlockOrigins) UnCompress1(Ref.faceGrid.data() + origin, 16, 16, 0);
}

// ---- Prediction ------------------------------------------------------------

inline int Context(const std::uint8_t* source, int x, int y) {
  // Builds the table index from up to twelve neighbours, column by column and downwards, the first
  // one in the highest bit. Neighbours in row or column 0 are left out, so fewer bits are used
  // near the edges; in row 0 none remain and the index is 0.
  int k = 0;
  for (int u = x - 2; u <= x + 2; ++u) {
    for (int v = y - 2; v <= y; ++v) {
      if (v == y && u >= x) continue;
      // Column 48 is let through and addresses the first cell of the next row. That row is at most
      // y, so in row order the cell has already been handled.
      if (u < 1 || u > Side || v < 1) continue;
      k = 2 * k + (source[v * Side + u] != 0 ? 1 : 0);
    }
  }
  return k;
}

inline std::uint8_t Prediction(int x, int y, int k) {
  const auto at = [k](const auto& table) { return table[static_cast<std::size_t>(k)]; };
  switch (x) {
    case 1:
      return y == 1   ? at(tables::PredictCol1Row1)
             : y == 2 ? at(tables::PredictCol1Row2)
                      : at(tables::PredictCol1);
    case 2:
      return y == 1   ? at(tables::PredictCol2Row1)
             : y == 2 ? at(tables::PredictCol2Row2)
                      : at(tables::PredictCol2);
    case 47:
      return y == 1   ? at(tables::PredictCol47Row1)
             : y == 2 ? at(tables::PredictCol47Row2)
                      : at(tables::PredictCol47);
    default:
      return y == 1   ? at(tables::PredictMainRow1)
             : y == 2 ? at(tables::PredictMainRow2)
                      : at(tables::PredictMain);
  }
}

// Flips each cell whose prediction is 1. Applying it twice restores the face only if both passes
// see the same neighbours, which GenFace and UnGenFace arrange by their choice of source.
inline void ApplyPrediction(const std::uint8_t* source) {
  for (int y = 0; y < Side; ++y) {
    for (int x = 0; x < Side; ++x) {
      Ref.faceGrid[static_cast<std::size_t>(y * Side + x)] ^=
          Prediction(x, y, Context(source, x, y));
    }
  }
}

// ---- Face text -------------------------------------------------------------

inline int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

inline void ReadText(char* buf) {
  // Measured before the loop, because digit values are stored over the text and a stored 0 would
  // look like its end.
  const std::size_t length = std::strlen(buf);
  int count = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const int c = static_cast<signed char>(buf[i]);
    const int value = HexValue(c);
    if (value >= 0) {
      if (count == 576) {
        // The 577th digit stops reading without a jump: the first 576 digits are still used and
        // the caller gets this status with a complete face.
        Ref.status = StatusExcessDigits;
        break;
      }
      buf[count++] = static_cast<char>(value);
    } else if ((c == 'x' || c == 'X') && count > 0 && buf[count - 1] == 0) {
      // Takes back the 0 of a "0x" prefix, which was stored as a digit a moment before.
      --count;
    }
  }
  if (count < 576) Fail(StatusMissingDigits);
  for (int p = 0; p < Cells; ++p) {
    // The leftmost of four pixels is the highest bit: cell 5 is the bit of value 4 in digit 1.
    Ref.faceGrid[static_cast<std::size_t>(p)] = (buf[p / 4] & (8 >> (p % 4))) != 0 ? 1 : 0;
  }
}

}  // namespace detail

using namespace detail;

inline std::int32_t ReadFace(char* buf) {
  return Guarded([buf] { ReadText(buf); });
}

// Each row takes 3 * 7 + 1 = 22 characters, so buf needs 48 * 22 + 1 = 1057 bytes.
inline void WriteFace(char* buf) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  char* out = buf;
  for (int y = 0; y < Side; ++y) {
    for (int g = 0; g < 3; ++g) {
      *out++ = '0';
      *out++ = 'x';
      for (int i = 0; i < 4; ++i) {
        int value = 0;
        for (int c = 0; c < 4; ++c) {
          value =
              2 * value +
              (Ref.faceGrid[static_cast<std::size_t>(y * Side + 16 * g + 4 * i + c)] != 0 ? 1 : 0);
        }
        *out++ = Hex[value];
      }
      *out++ = ',';
    }
    *out++ = '\n';
  }
  *out = '\0';
}

inline void GenFace() {
  // Predictions must come from the original pixels, but the grid changes during the pass, hence
  // the snapshot.
  Ref.sourceCopy = Ref.faceGrid;
  ApplyPrediction(Ref.sourceCopy.data());
}

// Here the grid is its own source: row order ensures that the neighbours of a cell are already
// restored when it is reached.
inline void UnGenFace() { ApplyPrediction(Ref.faceGrid.data()); }

inline std::int32_t CompAll(char* buf) {
  return Guarded([buf] { Comp(buf); });
}

inline std::int32_t UnCompAll(const char* buf) {
  return Guarded([buf] { UnComp(buf); });
}

inline std::int32_t RevPush(const Probability* symbol) {
  return Guarded([symbol] { Stack(symbol); });
}

inline std::int32_t BigPush(const Probability* symbol) {
  return Guarded([symbol] { Push(symbol); });
}

inline std::int32_t BigPop(const Probability* group) {
  std::int32_t index = 0;
  Guarded([group, &index] { index = Pop(group); });
  return index;
}

inline void BigClear() { Clear(); }

inline std::int32_t BigAdd(std::uint16_t value) {
  return Guarded([value] { Add(value); });
}

inline std::int32_t BigMul(std::uint16_t value) {
  return Guarded([value] { Mul(value); });
}

inline void BigDiv(std::uint16_t divisor, std::uint16_t* remainder) { Div(divisor, remainder); }

inline std::int32_t BigRead(const char* buf) {
  return Guarded([buf] { Read(buf); });
}

inline void BigWrite(char* buf) { Write(buf); }

inline std::int32_t Compress(const std::uint8_t* block, std::int32_t width, std::int32_t height,
                             std::int32_t level) {
  return Guarded([=] { Compress1(block, width, height, level); });
}

// Needs no failure exit, since Pop cannot overflow. The block should be zero on entry, because
// only set pixels are written.
inline void UnCompress(std::uint8_t* block, std::int32_t width, std::int32_t height,
                       std::int32_t level) {
  UnCompress1(block, width, height, level);
}

// The buffer is both input and output. Missing digits jump out before the grid changes, though
// ReadText has by then overwritten part of the text.
inline std::int32_t Pack(char* buf) {
  return Guarded([buf] {
    ReadText(buf);
    GenFace();
    Comp(buf);
  });
}

inline std::int32_t Unpack(char* buf) {
  return Guarded([buf] {
    // The text is read completely before WriteFace overwrites it, and an overflow leaves buf as it
    // was.
    UnComp(buf);
    UnGenFace();
    WriteFace(buf);
  });
}

}  // namespace ppk::reference
