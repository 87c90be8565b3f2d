// What decoding a JPEG or PNG will cost, read from its markers and chunks
// before the decoder sees it. Most images decode a few rows at a time; a
// progressive JPEG keeps every coefficient of the image and goes over them
// once per scan, and an interlaced PNG keeps the whole image, so those are
// the ones counted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ppk::tool {

// The refusal of a JPEG with more than MaxJpegScans scans, or whose
// progressive coefficients take more than MaxWholeImageBytes. Nothing for
// other images, or when the markers end early (the decoder then reports
// the damage itself).
std::optional<std::string> CheckJpegCost(std::string_view bytes);

// The refusal of an interlaced PNG whose decoded image takes more than
// MaxWholeImageBytes.
std::optional<std::string> CheckPngCost(std::string_view bytes);

}  // namespace ppk::tool
