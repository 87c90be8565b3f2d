// From grey to bits by dithering: the bits' local density follows the grey.
#pragma once

#include "face_bits.hpp"
#include "grey_face.hpp"

namespace ppk::imaging {

enum class DitherMethod {
  // Error diffusion, the whole error passed on (7/16 right, 3/16 below left,
  // 5/16 below, 1/16 below right): the truest greys, but at 48x48 skin and
  // walls turn into speckle.
  FloydSteinberg,
  // Error diffusion passing on only 6/8 of the error (1/8 each to two
  // pixels right, three below and one two rows below): light and dark areas
  // saturate, which keeps contrast at small sizes.
  Atkinson,
  // An 8x8 Bayer matrix: a regular pattern, no worms, stable under small
  // changes of the picture.
  Ordered,
};

// Each pixel becomes black (set) or white (clear) around the middle level
// 127.5. A picture of pure black or pure white dithers to itself.
FaceBits Dither(const GreyFace& grey, DitherMethod method);

}  // namespace ppk::imaging
