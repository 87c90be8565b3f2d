// Tone adjustments of the 48x48 grey, before the threshold or the dithering.
#pragma once

#include "grey_face.hpp"

namespace ppk::imaging {

// Stretches the levels so that the darkest 1% become black and the lightest
// 1% white: a dim or washed-out photo then uses the whole range, which the
// dithering and a fixed threshold need. A picture of (nearly) one level is
// left alone.
void Normalize(GreyFace& grey);

// level' = 255 * (level / 255) ^ (1 / gamma): above 1 lightens the mid
// tones, below 1 darkens them. Precondition: gamma > 0.
void ApplyGamma(GreyFace& grey, double gamma);

// Unsharp mask: level' = level + amount * (level - blurred level), the blur a
// 3x3 binomial kernel. At 48x48 an eye is two or three pixels wide; this
// keeps eyes and mouth from melting into the skin. Precondition: amount >= 0.
void Sharpen(GreyFace& grey, double amount);

// Light becomes dark and dark light.
void Invert(GreyFace& grey);

}  // namespace ppk::imaging
