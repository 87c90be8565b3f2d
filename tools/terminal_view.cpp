#include "terminal_view.hpp"

#include <array>
#include <string_view>

namespace ppk::tool {

namespace {

// Indexed by upper pixel * 2 + lower pixel.
constexpr std::array<std::string_view, 4> UnicodeCells = {" ", "\u2584", "\u2580", "\u2588"};
constexpr std::array<std::string_view, 4> AsciiCells = {" ", ",", "\"", "#"};

}  // namespace

std::string DrawFace(const Face& face, Glyphs glyphs) {
  const auto& cells = glyphs == Glyphs::Unicode ? UnicodeCells : AsciiCells;
  std::string out;
  for (int row = 0; row < Face::Side; row += 2) {
    for (int column = 0; column < Face::Side; ++column) {
      out += cells[face.Get(column, row) * 2 + face.Get(column, row + 1)];
    }
    out += '\n';
  }
  return out;
}

}  // namespace ppk::tool
