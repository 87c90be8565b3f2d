// The one conversion from decoded pixels to a 48x48 face, shared by the
// command-line tool, the browser page and the tests, so that the same pixels
// give the same face everywhere. It knows nothing of image files or face
// detectors: the caller decodes (and orients) the picture, and may pass the
// box of a face that its detector found.
//
// Pure C++20 standard library, no exceptions, no RTTI, no I/O, no global
// state: it builds for WebAssembly as it stands. Every function here checks
// its arguments and reports a Status instead of failing.
//
// The stages, in order:
//   1. framing   the square to use: --crop (then gravity/fit inside it), else
//                the detector's face box with margins, else gravity (default
//                centre) or fit (pad with white);               frame.hpp
//   2. grey      luma of the stored values, transparent = white; grey.hpp
//   3. resample  the square to 48x48 (Mitchell down, Catmull-Rom up); resample.hpp
//   4. tone      normalize, gamma, sharpen, invert, in that order; tone.hpp
//   5. bits      a threshold (Otsu by default, or fixed) or dithering
//                (Floyd-Steinberg, Atkinson, ordered);         threshold.hpp, dither.hpp
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "dither.hpp"
#include "face_bits.hpp"
#include "frame.hpp"
#include "grey.hpp"
#include "grey_face.hpp"

namespace ppk::imaging {

struct FramingOptions {
  std::optional<Rect> crop;  // picture pixels; clipped to the picture
  std::optional<Rect> face;  // a detector's face box; ignored under crop
  Gravity gravity = Gravity::Centre;
  bool fit = false;  // pad the whole area to a square instead of cutting it
};

struct ToneOptions {
  bool normalize = false;
  double gamma = 1;    // > 0; 1 leaves the levels alone
  double sharpen = 0;  // >= 0; 0 is off, 1 a strong unsharp mask
  bool invert = false;
};

struct BitsOptions {
  std::optional<int> threshold;        // 0 to 255: levels up to it are set; else Otsu
  std::optional<DitherMethod> dither;  // instead of a threshold
};

struct FaceOptions {
  FramingOptions framing;
  ToneOptions tone;
  BitsOptions bits;
};

enum class Status {
  Ok,
  EmptyPicture,        // width or height below 1
  PixelCountMismatch,  // rgba does not hold 4 * width * height bytes
  CropOutside,         // the crop rectangle is empty or misses the picture
  BadGamma,            // not a finite number above 0
  BadSharpen,          // not a finite number of 0 or more
  BadThreshold,        // not 0 to 255, or given together with dithering
};

// A short English sentence for each status, for messages.
const char* Describe(Status status);

// The whole pipeline: RGBA pixels, 8 bits a channel, row-major and unpadded.
Status FaceFromPixels(const RgbaView& picture, const FaceOptions& options, FaceBits& face);

// The same in two halves, for callers that try several tones or thresholds on
// one framing (the contact sheet): stages 1 to 3, then 4 and 5.
Status FramedGrey(const RgbaView& picture, const FramingOptions& options, GreyFace& grey);
Status FaceFromGrey(GreyFace grey, const ToneOptions& tone, const BitsOptions& bits,
                    FaceBits& face);

// Stage 4 alone, checked as FaceFromGrey checks it.
Status ApplyTone(GreyFace& grey, const ToneOptions& tone);

// The square that stage 1 chooses, for callers that show or report it.
Status ChooseSquare(int width, int height, const FramingOptions& options, Square& square);

}  // namespace ppk::imaging
