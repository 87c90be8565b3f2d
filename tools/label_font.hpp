// A small bitmap font for the labels of a contact sheet: printing ASCII,
// each character 5 pixels wide and 8 high, the last row for descenders.
#pragma once

#include <cstdint>

namespace ppk::tool {

inline constexpr int GlyphWidth = 5;
inline constexpr int GlyphHeight = 8;

// Whether the pixel in `column` (0 to 4) and `row` (0 to 7, from the top) of
// the character is ink. Characters outside printing ASCII look like '?'.
bool GlyphPixel(char character, int column, int row);

}  // namespace ppk::tool
