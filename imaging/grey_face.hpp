// The 48x48 grey picture between framing and the final bits.
#pragma once

#include <array>
#include <cstdint>

#include "face_bits.hpp"

namespace ppk::imaging {

// One grey level a pixel, row-major, 0 black to 255 white.
using GreyFace = std::array<std::uint8_t, FacePixels>;

}  // namespace ppk::imaging
