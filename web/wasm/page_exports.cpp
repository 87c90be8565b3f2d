// The page's way into the pixels-to-face pipeline: plain C functions over
// numbers and addresses in the module's memory, since there is no generated
// glue to carry C++ types across. The codec itself is reached through the
// library's own exports, pictopak and unpictopak.
//
// A picture is framed once (ppk_framed_grey) and then toned and turned into
// bits as often as the controls change (ppk_face_from_grey), which is what
// keeps the threshold slider live on a large photo.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "face_pipeline.hpp"

namespace {

using namespace ppk::imaging;

// How the grey becomes bits; the numbers are the page's (pictopak.mjs).
enum class BitsMode : std::int32_t { Otsu, Threshold, FloydSteinberg, Atkinson, Ordered };

std::optional<DitherMethod> DitherOf(BitsMode mode) {
  switch (mode) {
    case BitsMode::FloydSteinberg:
      return DitherMethod::FloydSteinberg;
    case BitsMode::Atkinson:
      return DitherMethod::Atkinson;
    case BitsMode::Ordered:
      return DitherMethod::Ordered;
    default:
      return std::nullopt;
  }
}

}  // namespace

extern "C" {

// Frames the width x height RGBA picture at rgba and resamples it to the
// 48x48 grey at grey (2304 bytes). crop_side 0 asks for the default framing
// (the centred square); else the square crop_x, crop_y, crop_side, clipped
// to the picture. Returns the pipeline's Status as a number, 0 for Ok.
std::int32_t ppk_framed_grey(const std::uint8_t* rgba, std::int32_t width, std::int32_t height,
                             std::int32_t crop_x, std::int32_t crop_y, std::int32_t crop_side,
                             std::uint8_t* grey) {
  if (width < 1 || height < 1) return static_cast<std::int32_t>(Status::EmptyPicture);
  const RgbaView picture{
      {rgba, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4},
      width,
      height};
  FramingOptions framing;
  if (crop_side > 0) framing.crop = Rect{crop_x, crop_y, crop_side, crop_side};
  GreyFace out{};
  const Status status = FramedGrey(picture, framing, out);
  for (std::size_t i = 0; i < out.size(); ++i) grey[i] = out[i];
  return static_cast<std::int32_t>(status);
}

// Tones the 48x48 grey at grey and turns it into the face's 2304 pixels at
// face (1 set, 0 clear). mode is a BitsMode; threshold counts for
// BitsMode::Threshold only. Returns the pipeline's Status as a number.
std::int32_t ppk_face_from_grey(const std::uint8_t* grey, std::int32_t normalize, double gamma,
                                double sharpen, std::int32_t invert, std::int32_t mode,
                                std::int32_t threshold, std::uint8_t* face) {
  GreyFace in{};
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = grey[i];
  const ToneOptions tone{normalize != 0, gamma, sharpen, invert != 0};
  BitsOptions bits;
  const auto bits_mode = static_cast<BitsMode>(mode);
  if (bits_mode == BitsMode::Threshold) bits.threshold = threshold;
  bits.dither = DitherOf(bits_mode);
  FaceBits out{};
  const Status status = FaceFromGrey(in, tone, bits, out);
  for (std::size_t i = 0; i < out.size(); ++i) face[i] = out[i];
  return static_cast<std::int32_t>(status);
}

}  // extern "C"
