// import --preview: one image as faces in several modes, on a labelled
// contact sheet, so that a person picks one by eye. Each label holds the
// exact options that give its face, added to those of the command.
#pragma once

#include <string>
#include <string_view>

#include "images.hpp"

namespace ppk::tool {

// The contact sheet as a PNG: the face as the options give it, each
// dithering, thresholds either side of the chosen one, more or less
// sharpening, normalised and inverted, and other framings.
std::string PreviewSheet(const std::string& name, std::string_view bytes,
                         const ImportOptions& options);

}  // namespace ppk::tool
