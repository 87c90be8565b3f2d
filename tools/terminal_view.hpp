// Drawing a face as text for a terminal.
#pragma once

#include <string>

#include "pictopak.hpp"

namespace ppk::tool {

enum class Glyphs { Unicode, Ascii };

// 24 lines of 48 characters, each character two pixel rows of one column:
// Unicode half blocks, or with Ascii '#' for both set, '"' for the upper,
// ',' for the lower and a blank for neither.
std::string DrawFace(const Face& face, Glyphs glyphs);

}  // namespace ppk::tool
