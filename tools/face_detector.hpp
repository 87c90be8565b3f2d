// Finding the face in a photo, to frame the 48x48 square on it.
#pragma once

#include <optional>

#include "face_pipeline.hpp"
#include "image_decoder.hpp"

namespace ppk::tool {

// The largest frontal face that OpenCV's Haar cascade (Debian's opencv-data)
// finds in the picture, in its pixels. Nothing when there is none, or when
// the cascade file is missing. Of the detectors measured on the project's
// test photos, this one found every face, down to 30 pixels wide, and
// nothing in the photos without a person.
std::optional<imaging::Rect> FindLargestFace(const DecodedImage& image);

// Whether the picture holds only pure black and white (drawn or exported
// faces, line art): no photo, so nothing to detect.
bool IsBlackAndWhite(const DecodedImage& image);

}  // namespace ppk::tool
