/*
 * Runs a picture through framing, resampling, tone and the final black-or-white decision, stopping
 * at the first stage that reports anything but Ok. FaceFromPixels chains the two halves,
 * FramedGrey and FaceFromGrey, which hand over a GreyFace. Outputs are written only on success,
 * except that ApplyTone works on its argument in place.
 */
#include "face_pipeline.hpp"

#include <cmath>
#include <cstddef>

#include "resample.hpp"
#include "threshold.hpp"
#include "tone.hpp"

namespace ppk::imaging {

const char* Describe(Status status) {
  switch (status) {
    case Status::Ok:
      return "ok";
    case Status::EmptyPicture:
      return "the picture has no pixels";
    case Status::PixelCountMismatch:
      return "the pixel buffer does not match the picture's size";
    case Status::CropOutside:
      return "the crop rectangle lies outside the picture";
    case Status::BadGamma:
      return "the gamma must be a number above 0";
    case Status::BadSharpen:
      return "the sharpening must be a number of 0 or more";
    case Status::BadThreshold:
      return "the threshold must be 0 to 255, and not given with dithering";
  }
  return "unknown status";
}

Status ChooseSquare(int width, int height, const FramingOptions& options, Square& square) {
  if (width < 1 || height < 1) return Status::EmptyPicture;
  Rect area{0, 0, width, height};
  if (options.crop) {
    area = *options.crop;
    // A crop that misses the picture is an error, whereas a face box that misses it falls through
    // to gravity or fit below.
    if (!ClipToPicture(area, width, height)) return Status::CropOutside;
  } else if (options.face) {
    Rect face = *options.face;
    // Clipping works on a local copy, so the caller's options stay as they were.
    if (ClipToPicture(face, width, height)) {
      square = SquareAroundFace(face, area);
      return Status::Ok;
    }
  }
  square = options.fit ? FitSquare(area, options.gravity) : CoverSquare(area, options.gravity);
  return Status::Ok;
}

Status FramedGrey(const RgbaView& picture, const FramingOptions& options, GreyFace& grey) {
  if (picture.width < 1 || picture.height < 1) return Status::EmptyPicture;
  // Widening before multiplying matters: 30000 x 30000 x 4 is 3.6 billion, too much for a 32-bit
  // int.
  const std::size_t expected =
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4;
  if (picture.rgba.size() != expected) return Status::PixelCountMismatch;
  Square square;
  if (const Status status = ChooseSquare(picture.width, picture.height, options, square);
      status != Status::Ok) {
    return status;
  }
  grey = ResampleSquare(picture, square);
  return Status::Ok;
}

Status ApplyTone(GreyFace& grey, const ToneOptions& tone) {
  // NaN compares false with everything, so the range test alone would let it through. Both checks
  // come before the first change, so a refused call leaves grey untouched.
  if (!std::isfinite(tone.gamma) || tone.gamma <= 0) return Status::BadGamma;
  if (!std::isfinite(tone.sharpen) || tone.sharpen < 0) return Status::BadSharpen;
  if (tone.normalize) Normalize(grey);
  if (tone.gamma != 1) ApplyGamma(grey, tone.gamma);
  if (tone.sharpen > 0) Sharpen(grey, tone.sharpen);
  if (tone.invert) Invert(grey);
  return Status::Ok;
}

// The grey is taken by value, so the toning stays in this copy and a caller can try other options
// on the same framing.
Status FaceFromGrey(GreyFace grey, const ToneOptions& tone, const BitsOptions& bits,
                    FaceBits& face) {
  if (bits.threshold && (*bits.threshold < 0 || *bits.threshold > 255 || bits.dither)) {
    return Status::BadThreshold;
  }
  if (const Status status = ApplyTone(grey, tone); status != Status::Ok) return status;
  if (bits.dither) {
    face = Dither(grey, *bits.dither);
  } else {
    // Otsu must see the toned levels, since those are what the threshold is applied to.
    face = ApplyThreshold(grey, bits.threshold ? *bits.threshold : OtsuThreshold(grey));
  }
  return Status::Ok;
}

Status FaceFromPixels(const RgbaView& picture, const FaceOptions& options, FaceBits& face) {
  GreyFace grey;
  if (const Status status = FramedGrey(picture, options.framing, grey); status != Status::Ok) {
    return status;
  }
  return FaceFromGrey(grey, options.tone, options.bits, face);
}

}  // namespace ppk::imaging
