#include "export_image.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "images.hpp"

namespace ppk::tool {

namespace {

constexpr int Side = Face::Side;
constexpr std::uint8_t Black = 0;
constexpr std::uint8_t White = 255;

// A pixel drawn in ink: a set pixel, or with --invert a clear one.
bool IsInk(const Face& face, int column, int row, const ExportStyle& style) {
  return face.Get(column, row) != style.invert;
}

// Set pixels black, clear ones white; with --invert the other way round.
// With --transparent each pixel is grey and alpha, the clear ones fully
// transparent.
std::string EncodeAsPng(const Face& face, const ExportStyle& style) {
  const int side = Side * style.scale;
  const int channels = style.transparent ? 2 : 1;
  const std::uint8_t set_grey = style.invert ? White : Black;
  const std::uint8_t clear_grey = style.invert ? Black : White;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side * channels);
  std::size_t at = 0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const bool set = face.Get(x / style.scale, y / style.scale);
      pixels[at++] = set ? set_grey : clear_grey;
      if (style.transparent) pixels[at++] = set ? 255 : 0;
    }
  }
  return EncodePng(pixels, side, side, channels);
}

// Binary PBM (P4): rows of bits, most significant first, 1 for black.
std::string EncodeAsPbm(const Face& face, const ExportStyle& style) {
  const int side = Side * style.scale;
  std::string pbm = "P4\n" + std::to_string(side) + " " + std::to_string(side) + "\n";
  const int row_bytes = (side + 7) / 8;
  for (int y = 0; y < side; ++y) {
    std::string row(static_cast<std::size_t>(row_bytes), '\0');
    for (int x = 0; x < side; ++x) {
      if (IsInk(face, x / style.scale, y / style.scale, style)) {
        row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
      }
    }
    pbm += row;
  }
  return pbm;
}

// One path of unit squares, a run of ink in a row each, in a 48x48 view box
// drawn at 48 times the scale: it stays crisp at any size.
std::string EncodeAsSvg(const Face& face, const ExportStyle& style) {
  const std::string size = std::to_string(Side * style.scale);
  const char* ink = style.invert ? "#fff" : "#000";
  const char* paper = style.invert ? "#000" : "#fff";
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" height=\"" +
                    size + "\" viewBox=\"0 0 48 48\" shape-rendering=\"crispEdges\">\n";
  if (!style.transparent) {
    svg += std::string("<rect width=\"48\" height=\"48\" fill=\"") + paper + "\"/>\n";
  }
  svg += std::string("<path fill=\"") + ink + "\" d=\"";
  for (int row = 0; row < Side; ++row) {
    for (int column = 0; column < Side;) {
      if (!face.Get(column, row)) {
        ++column;
        continue;
      }
      int run = 0;
      while (column + run < Side && face.Get(column + run, row)) ++run;
      char step[40];
      std::snprintf(step, sizeof step, "M%d %dh%dv1h-%dz", column, row, run, run);
      svg += step;
      column += run;
    }
  }
  svg += "\"/>\n</svg>\n";
  return svg;
}

// A C identifier made of the file name without its directory and
// extension, or "face" for standard output.
std::string XbmIdentifier(std::string_view path) {
  if (path.empty() || path == "-") return "face";
  const std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  path = path.substr(0, path.find('.'));
  std::string name;
  for (const char c : path) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) name = "face_" + name;
  return name;
}

// XBM: C source of the bitmap, each byte eight pixels with the leftmost in
// its least significant bit, 1 for ink.
std::string EncodeAsXbm(const Face& face, const ExportStyle& style, std::string_view path) {
  const int side = Side * style.scale;
  const std::string name = XbmIdentifier(path);
  std::string xbm = "#define " + name + "_width " + std::to_string(side) + "\n#define " + name +
                    "_height " + std::to_string(side) + "\nstatic unsigned char " + name +
                    "_bits[] = {";
  const int row_bytes = (side + 7) / 8;
  int count = 0;
  for (int y = 0; y < side; ++y) {
    for (int byte = 0; byte < row_bytes; ++byte) {
      unsigned bits = 0;
      for (int bit = 0; bit < 8 && byte * 8 + bit < side; ++bit) {
        if (IsInk(face, (byte * 8 + bit) / style.scale, y / style.scale, style)) bits |= 1u << bit;
      }
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02x", bits);
      xbm += (count == 0 ? "\n  " : count % 12 == 0 ? ",\n  " : ", ");
      xbm += hex;
      ++count;
    }
  }
  xbm += "};\n";
  return xbm;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::optional<ImageFormat> FormatNamed(std::string_view name) {
  const std::string lower = Lower(name);
  for (std::size_t i = 0; i < std::size(ImageFormatNames); ++i) {
    if (lower == ImageFormatNames[i]) return static_cast<ImageFormat>(i);
  }
  return std::nullopt;
}

std::string_view NameOfFormat(ImageFormat format) {
  return ImageFormatNames[static_cast<std::size_t>(format)];
}

std::optional<ImageFormat> FormatOfPath(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return std::nullopt;
  }
  return FormatNamed(path.substr(dot + 1));
}

bool IsBinaryFormat(ImageFormat format) {
  return format == ImageFormat::Png || format == ImageFormat::Pbm;
}

bool HasTransparency(ImageFormat format) {
  return format == ImageFormat::Png || format == ImageFormat::Svg;
}

std::string ExportImage(const Face& face, ImageFormat format, const ExportStyle& style,
                        std::string_view path) {
  switch (format) {
    case ImageFormat::Png:
      return EncodeAsPng(face, style);
    case ImageFormat::Pbm:
      return EncodeAsPbm(face, style);
    case ImageFormat::Svg:
      return EncodeAsSvg(face, style);
    case ImageFormat::Xbm:
      break;
  }
  return EncodeAsXbm(face, style, path);
}

}  // namespace ppk::tool
