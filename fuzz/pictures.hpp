// Pictures as the seed corpus and the soak make them, and their face texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pictopak.h"

namespace ppk::fuzz {

inline constexpr int Side = 48;
using Picture = std::array<std::uint8_t, Side * Side>;

// The canonical face text of a picture of 0/1 cells, written here rather
// than by the library so that the checks do not lean on WriteFace.
inline std::string FaceText(const Picture& p) {
  static constexpr char Alphabet[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < p.size(); i += 4) {
    if (i % 16 == 0) text += "0x";
    text += Alphabet[p[i] * 8 + p[i + 1] * 4 + p[i + 2] * 2 + p[i + 3]];
    if (i % 16 == 12) text += ",";
    if (i % 48 == 44) text += "\n";
  }
  return text;
}

// The face whose prediction-transformed picture is the given one. Calls the
// library, so it must not overlap another call into it.
inline std::string FaceTextTransformedTo(const Picture& transformed) {
  std::string buf = FaceText(transformed);
  buf.resize(PICTOPAK_FACE_TEXT_SIZE, '\0');
  ReadFace(buf.data());
  UnGenFace();
  WriteFace(buf.data());
  return buf.c_str();
}

}  // namespace ppk::fuzz
