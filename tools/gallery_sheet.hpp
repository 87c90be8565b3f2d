// Many faces on one contact sheet, each labelled with its name: as grey
// pixels for a PNG, or as an HTML page of SVG faces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictopak.hpp"

namespace ppk::tool {

struct SheetEntry {
  std::string label;  // shown under the face, cut short with ".." if too long
  Face face;
};

struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row-major, one byte a pixel, 0 black
};

// The faces in rows of `columns`, each pixel a `scale` x `scale` square, in
// a thin grey frame, with its label under it; black on white.
GreyImage DrawContactSheet(const std::vector<SheetEntry>& entries, int columns, int scale);

// A page that shows the faces in rows of `columns`, each an inline SVG
// `48 * scale` pixels square with its label as the caption.
std::string HtmlContactSheet(const std::vector<SheetEntry>& entries, int columns, int scale);

}  // namespace ppk::tool
