// Decodes arbitrary bytes as an image file, the way the tool's import does,
// and runs the face pipeline over what comes out. Every input must give
// pixels of the promised size and a face, or a refusal of one line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "face_pipeline.hpp"
#include "image_decoder.hpp"
#include "image_limits.hpp"
#include "tool_error.hpp"

namespace {

void Broken(const char* what) {
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

// A few framings, tones and ways to the bits, so that every stage runs on
// real decoded pixels.
void MakeFaces(const ppk::tool::DecodedImage& image) {
  namespace im = ppk::imaging;
  im::FaceOptions plain;
  im::FaceOptions framed;
  framed.framing.face =
      im::Rect{image.width / 4, image.height / 5, image.width / 3 + 1, image.height / 3 + 1};
  framed.tone = {true, 1.5, 0.8, false};
  framed.bits.dither = im::DitherMethod::Atkinson;
  im::FaceOptions fitted;
  fitted.framing.fit = true;
  fitted.framing.gravity = im::Gravity::SouthEast;
  fitted.tone.invert = true;
  fitted.bits.dither = im::DitherMethod::Ordered;
  im::FaceOptions cropped;
  cropped.framing.crop = im::Rect{image.width / 2, image.height / 2, image.width, 7};
  cropped.bits.threshold = 100;
  for (const im::FaceOptions& options : {plain, framed, fitted, cropped}) {
    im::FaceBits bits{};
    bits.fill(7);
    if (im::FaceFromPixels({image.rgba, image.width, image.height}, options, bits) !=
        im::Status::Ok) {
      Broken("the pipeline refused decoded pixels");
    }
    for (const std::uint8_t bit : bits) {
      if (bit > 1) Broken("a face pixel is neither set nor clear");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const ppk::tool::DecodedImage image =
        ppk::tool::DecodeImage("input", bytes, ppk::tool::DecodeSeconds);
    if (image.width < 1 || image.height < 1 || image.width > ppk::tool::WorkingSide ||
        image.height > ppk::tool::WorkingSide ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
      Broken("decoded pixels of the wrong size");
    }
    MakeFaces(image);
  } catch (const ppk::tool::ToolError& error) {
    const std::string_view message = error.what();
    if (message.empty() || message.find('\n') != std::string_view::npos) {
      Broken("a refusal that is not one line");
    }
  }
  return 0;
}
