// A face as an image file: PNG, binary PBM, SVG or XBM.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pictopak.hpp"

namespace ppk::tool {

enum class ImageFormat { Png, Pbm, Svg, Xbm };

// The formats by name, as --format takes them and file names end.
inline constexpr std::string_view ImageFormatNames[] = {"png", "pbm", "svg", "xbm"};

std::optional<ImageFormat> FormatNamed(std::string_view name);  // any case
std::string_view NameOfFormat(ImageFormat format);

// The image format named by a file name's extension, if it names one.
std::optional<ImageFormat> FormatOfPath(std::string_view path);

// Whether the format is binary data rather than text.
bool IsBinaryFormat(ImageFormat format);

// Whether the format can leave the clear pixels transparent.
bool HasTransparency(ImageFormat format);

struct ExportStyle {
  int scale = 1;             // each pixel an N x N square
  bool invert = false;       // set pixels white on black instead of black on white
  bool transparent = false;  // clear pixels transparent (PNG and SVG only)
};

// The face as an image. `path` is where it goes; an XBM's C identifiers
// are made of its file name.
std::string ExportImage(const Face& face, ImageFormat format, const ExportStyle& style,
                        std::string_view path);

}  // namespace ppk::tool
