/*
 * Turns a face into lines of text by packing two pixel rows into each line, and asks the
 * environment's locale whether Unicode blocks can be shown.
 */
#include "terminal_view.hpp"

#include <langinfo.h>

#include <array>
#include <clocale>
#include <cstring>
#include <string_view>

namespace ppk::tool {

namespace {

// Indexed by upper pixel * 2 + lower pixel.
constexpr std::array<std::string_view, 4> UnicodeCells = {" ", "\u2584", "\u2580", "\u2588"};
// Same order as UnicodeCells, since DrawFace uses one index for both.
constexpr std::array<std::string_view, 4> AsciiCells = {" ", ",", "\"", "#"};

constexpr std::string_view BlackOnWhite = "\x1b[30;47m";
constexpr std::string_view DefaultColors = "\x1b[0m";

}  // namespace

std::string DrawFace(const Face& face, const ViewStyle& style) {
  const auto& cells = style.glyphs == Glyphs::Unicode ? UnicodeCells : AsciiCells;
  // With invert, clear pixels count as ink.
  const auto ink = [&](int column, int row) { return face.Get(column, row) != style.invert; };
  std::string out;
  for (int row = 0; row < Face::Side; row += 2) {
    if (style.color) out += BlackOnWhite;
    for (int column = 0; column < Face::Side; ++column) {
      // Upper set and lower clear gives 1 * 2 + 0 = 2, the upper half block. Reading row + 1
      // relies on Side being even.
      out += cells[ink(column, row) * 2 + ink(column, row + 1)];
    }
    if (style.color) out += DefaultColors;
    out += '\n';
  }
  return out;
}

bool LocaleShowsUnicode() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  // The string may be overwritten by a later setlocale, so it is compared before the locale goes
  // back to "C".
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

}  // namespace ppk::tool
