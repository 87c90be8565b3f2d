// From grey to bits by one threshold.
#pragma once

#include "face_bits.hpp"
#include "grey_face.hpp"

namespace ppk::imaging {

// Otsu's method: the level that splits the histogram into the two classes
// with the largest variance between them. Levels 0 to the result form the
// dark class. A picture of one level gives 127.
int OtsuThreshold(const GreyFace& grey);

// Levels 0 to `threshold` become set pixels. -1 sets none, 255 all.
FaceBits ApplyThreshold(const GreyFace& grey, int threshold);

}  // namespace ppk::imaging
