// Faces from image files: decoding (image_decoder.hpp), framing on the face
// that a detector finds (face_detector.hpp), then the shared pixels-to-face
// pipeline (imaging/face_pipeline.hpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "face_pipeline.hpp"
#include "image_decoder.hpp"
#include "image_limits.hpp"
#include "pictopak.hpp"

namespace ppk::tool {

struct ImportOptions {
  // A crop rectangle is in pixels of the image as stored, once upright; the
  // tool scales it to the picture it works on.
  imaging::FaceOptions face;
  // Frame the square on the largest face found. Off with --no-detect and
  // whenever --crop, --gravity or --fit chooses the framing.
  bool detect = true;
  // Decoding an image that takes longer is stopped, and the image refused.
  double time_limit = DecodeSeconds;
};

// The tool's defaults on top of the pipeline's plain ones, chosen by eye on
// the project's test photos: framed on the face, a light unsharp mask (0.5),
// which keeps the eyes and the mouth that are lost without it. --normalize
// stays off: Otsu's level follows a stretched histogram, so it changed
// nothing there.
ImportOptions DefaultImportOptions();

// A decoded image with the framing that the options and the detector chose.
struct FramedImage {
  DecodedImage image;
  imaging::FramingOptions framing;  // in the pixels of image
  bool face_found = false;
};

// Decodes and frames. Notes on standard error when no face was found and the
// centred square is used; with -v, says which square was used, as a --crop
// option. Fails with ExitFailure on an unreadable, refused or oversized image.
FramedImage DecodeAndFrame(const std::string& name, std::string_view bytes,
                           const ImportOptions& options);

// The face of an image file. Dark becomes set.
Face ImportImage(const std::string& name, std::string_view bytes, const ImportOptions& options);

// The pipeline's bits as a face.
Face FaceOfBits(const imaging::FaceBits& bits);

// PNG of 8-bit pixels, row-major: grey (1 channel) or grey and alpha (2).
std::string EncodePng(const std::vector<std::uint8_t>& pixels, int width, int height, int channels);

}  // namespace ppk::tool
