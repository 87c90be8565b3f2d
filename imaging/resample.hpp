// Resampling a square of the picture to 48x48 grey.
#pragma once

#include "frame.hpp"
#include "grey.hpp"
#include "grey_face.hpp"

namespace ppk::imaging {

// The grey of `square` (white where it lies outside the picture) resampled
// to 48x48: a separable Mitchell-Netravali filter (B = C = 1/3) when
// shrinking, which keeps edges without much ringing, Catmull-Rom when
// enlarging, and a plain copy at 48. The filter is clamped to the square's
// own edges, so nothing outside the square leaks in. Memory is the square's
// side times 48 floats; the picture is read once per pass, a row at a time.
// Preconditions: the view holds 4 * width * height bytes, square.side > 0.
GreyFace ResampleSquare(const RgbaView& picture, const Square& square);

}  // namespace ppk::imaging
