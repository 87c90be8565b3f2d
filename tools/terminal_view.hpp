// Drawing a face as text for a terminal.
#pragma once

#include <string>

#include "pictopak.hpp"

namespace ppk::tool {

enum class Glyphs { Unicode, Ascii };

struct ViewStyle {
  Glyphs glyphs = Glyphs::Unicode;
  bool invert = false;  // draw the clear pixels, for light text on a dark background
  bool color = false;   // black on white whatever the terminal's own colours
};

// 24 lines of 48 characters, each character two pixel rows of one column:
// Unicode half blocks, or with Ascii '#' for both set, '"' for the upper,
// ',' for the lower and a blank for neither. With color each line is
// wrapped in the terminal codes for black on white and back.
std::string DrawFace(const Face& face, const ViewStyle& style);

// Whether the locale of the environment writes UTF-8, so that the half
// blocks show.
bool LocaleShowsUnicode();

}  // namespace ppk::tool
