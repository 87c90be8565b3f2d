// The number as printable text: base 94, "!" to "~", in lines of fixed length.
#pragma once

namespace ppk::core {

inline constexpr int PrintRadix = 94;
inline constexpr int FirstPrintable = 33;  // "!", the digit 0
inline constexpr int LastPrintable = 126;  // "~", the digit 93
inline constexpr int FirstLineOffset = 7;  // the first line is 7 digits short
inline constexpr int LineColumns = 78;
// Base-94 digits of the largest number, 256^576 - 1.
inline constexpr int MaxPrintDigits = 704;

// Multiplies the digits of the NUL-terminated text onto the number.
void BigRead(const char* buf) noexcept;
// Writes the number as packed text over buf and leaves it zero.
void BigWrite(char* buf) noexcept;

struct Limbs;
// The same two on a number held in limbs. ReadRadix94 returns false, with
// the number unspecified, where BigRead raises StatusOverflow; WriteRadix94
// leaves the number zero and the cells of BigNumber untouched.
bool ReadRadix94(Limbs& n, const char* buf) noexcept;
void WriteRadix94(Limbs& n, char* buf) noexcept;

}  // namespace ppk::core
