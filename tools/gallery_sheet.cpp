/*
 * Lays out labelled faces in a grid, either as grey pixels or as an HTML page. DrawContactSheet
 * works out the size of the whole image first, fills it with white, and then has DrawFace and
 * DrawLabel darken pixels of that one image through a shared Canvas. HtmlContactSheet leaves the
 * layout to the browser and takes each face as SVG from ExportImage.
 */
#include "gallery_sheet.hpp"

#include <algorithm>

#include "export_image.hpp"
#include "label_font.hpp"

namespace ppk::tool {

namespace {

constexpr int Margin = 8;    // around the sheet and between cells
constexpr int LabelGap = 4;  // between a face and its label
constexpr int GlyphAdvance = GlyphWidth + 1;
constexpr std::uint8_t Ink = 0;
constexpr std::uint8_t Frame = 192;

// The label as it fits in `width` pixels.
std::string FittedLabel(const std::string& label, int width) {
  // The last glyph needs no gap after it, so n glyphs take n * GlyphAdvance - 1 pixels, hence the
  // width + 1. At least 2 keeps room - 2 from wrapping below zero. With room for 9, a label of 12
  // characters becomes its first 7 and "..".
  const auto room = static_cast<std::size_t>(std::max(2, (width + 1) / GlyphAdvance));
  if (label.size() <= room) return label;
  return label.substr(0, room - 2) + "..";
}

struct Canvas {
  GreyImage& image;
  // Does not check bounds: callers must keep x and y inside the image.
  void Put(int x, int y, std::uint8_t value) const {
    image.pixels[static_cast<std::size_t>(y) * image.width + x] = value;
  }
};

void DrawFace(const Canvas& canvas, const Face& face, int left, int top, int scale) {
  // One pixel of frame on each side: at scale 2 the side is 98, the frame lies at offsets 0 and
  // 97, and the face fills 1 to 96.
  const int side = Face::Side * scale + 2;
  for (int i = 0; i < side; ++i) {
    canvas.Put(left + i, top, Frame);
    canvas.Put(left + i, top + side - 1, Frame);
    canvas.Put(left, top + i, Frame);
    canvas.Put(left + side - 1, top + i, Frame);
  }
  for (int y = 0; y < Face::Side * scale; ++y) {
    for (int x = 0; x < Face::Side * scale; ++x) {
      if (face.Get(x / scale, y / scale)) canvas.Put(left + 1 + x, top + 1 + y, Ink);
    }
  }
}

void DrawLabel(const Canvas& canvas, const std::string& label, int centre, int top) {
  const int width = static_cast<int>(label.size()) * GlyphAdvance - 1;
  int left = centre - width / 2;
  for (const char character : label) {
    for (int row = 0; row < GlyphHeight; ++row) {
      for (int column = 0; column < GlyphWidth; ++column) {
        if (GlyphPixel(character, column, row)) canvas.Put(left + column, top + row, Ink);
      }
    }
    left += GlyphAdvance;
  }
}

// Goes over the text once, so the ampersand that starts an entity is not escaped again.
std::string EscapeHtml(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

GreyImage DrawContactSheet(const std::vector<SheetEntry>& entries, int columns, int scale) {
  const int count = static_cast<int>(entries.size());
  // Fewer faces than columns narrow the sheet; the lower bound of 1 keeps the divisions below
  // valid when there are no entries.
  columns = std::max(1, std::min(columns, count));
  // Rounds up: 7 faces in 3 columns take 3 rows.
  const int rows = (count + columns - 1) / columns;
  const int cell_width = Face::Side * scale + 2;
  const int cell_height = cell_width + LabelGap + GlyphHeight;
  GreyImage image;
  // Each cell brings the margin on its right, and the first Margin is the left edge: 3 columns at
  // scale 1 give 8 + 3 * (50 + 8) = 182.
  image.width = Margin + columns * (cell_width + Margin);
  image.height = Margin + rows * (cell_height + Margin);
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 255);
  const Canvas canvas{image};
  for (int i = 0; i < count; ++i) {
    const int left = Margin + (i % columns) * (cell_width + Margin);
    const int top = Margin + (i / columns) * (cell_height + Margin);
    DrawFace(canvas, entries[static_cast<std::size_t>(i)].face, left, top, scale);
    // A label may be wider than its cell by one Margin. Being centred, it reaches at most 4 pixels
    // into the gap on either side, so neighbouring labels can touch but not overlap.
    DrawLabel(canvas, FittedLabel(entries[static_cast<std::size_t>(i)].label, cell_width + Margin),
              left + cell_width / 2, top + cell_width + LabelGap);
  }
  return image;
}

std::string HtmlContactSheet(const std::vector<SheetEntry>& entries, int columns, int scale) {
  const std::string size = std::to_string(Face::Side * scale);
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Faces</title>\n<style>\n"
      "body { font-family: sans-serif; background: #fff; color: #000; }\n"
      ".sheet { display: grid; grid-template-columns: repeat(" +
      std::to_string(std::max(1, columns)) + ", " + size +
      "px); gap: 16px; }\n"
      "figure { margin: 0; text-align: center; }\n"
      "figure svg { display: block; outline: 1px solid #c0c0c0; }\n"
      "figcaption { font-size: 12px; margin-top: 4px; overflow-wrap: anywhere; }\n"
      "</style>\n</head>\n<body>\n<div class=\"sheet\">\n";
  const ExportStyle style{scale, false, false};
  for (const SheetEntry& entry : entries) {
    // The empty path is harmless, as only XBM uses it. The label is escaped because it may hold
    // markup characters.
    html += "<figure>\n" + ExportImage(entry.face, ImageFormat::Svg, style, "") + "<figcaption>" +
            EscapeHtml(entry.label) + "</figcaption>\n</figure>\n";
  }
  html += "</div>\n</body>\n</html>\n";
  return html;
}

}  // namespace ppk::tool
