// The hexadecimal text form of the picture.
#pragma once

#include "core/face_grid.hpp"

namespace ppk::core {

inline constexpr int FaceDigits = 576;
inline constexpr int FaceTextLength = 1056;  // without the NUL

// Reads a face text into FaceGrid, leniently; raises StatusMissingDigits with
// fewer than 576 digits and sets StatusExcessDigits at a 577th.
void ReadFace(char* buf) noexcept;
// ReadFace with the picture given as words of bits (bit x of word y for
// column x, row y) rather than written into FaceGrid, which it leaves alone.
void ReadFaceRows(char* buf, FaceRows& rows) noexcept;
// Writes FaceGrid as the canonical text: 1056 characters and a NUL.
void WriteFace(char* buf) noexcept;
// The same text from a picture held as words of bits.
void WriteFaceRows(const FaceRows& rows, char* buf) noexcept;

}  // namespace ppk::core
