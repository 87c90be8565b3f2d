/*
 * Decodes and frames the image once, then runs the pixels-to-face pipeline for each of a list of
 * option sets and draws the results as one PNG. PreviewSheet puts the framing from DecodeAndFrame
 * into the base options, and Variants copies that base and changes it for each label. A later
 * variant whose square is too large is left out, while a pipeline failure throws a ToolError, so
 * no partial sheet is returned.
 */
#include "import_preview.hpp"

#include <algorithm>
#include <vector>

#include "gallery_sheet.hpp"
#include "threshold.hpp"
#include "tool_error.hpp"

namespace ppk::tool {

namespace {

constexpr int Columns = 4;
constexpr int Scale = 3;
constexpr int ThresholdSteps[] = {-40, -20, 20, 40};

struct Variant {
  std::string label;
  imaging::FaceOptions options;
};

imaging::FaceBits FaceOf(const std::string& name, const FramedImage& framed,
                         const imaging::FaceOptions& options) {
  imaging::FaceBits bits{};
  const imaging::Status status = imaging::FaceFromPixels(
      {framed.image.rgba, framed.image.width, framed.image.height}, options, bits);
  if (status != imaging::Status::Ok) {
    throw ToolError(ExitFailure, name + ": " + imaging::Describe(status));
  }
  return bits;
}

// Tests for SquareTooLarge alone. Any other bad status counts as fitting, so that FaceOf meets it
// and reports it under the image's name.
bool Fits(const FramedImage& framed, const imaging::FaceOptions& options) {
  imaging::Square square;
  return imaging::ChooseSquare(framed.image.width, framed.image.height, options.framing, square) !=
         imaging::Status::SquareTooLarge;
}

// The level that Otsu's method picks for the face as the options give it.
int ChosenThreshold(const FramedImage& framed, const imaging::FaceOptions& options) {
  imaging::GreyFace grey{};
  if (imaging::FramedGrey({framed.image.rgba, framed.image.width, framed.image.height},
                          options.framing, grey) != imaging::Status::Ok) {
    // A failure is not reported here: 127 just gives the threshold variants a middle to step from,
    // 87, 107, 147 and 167.
    return 127;
  }
  if (imaging::ApplyTone(grey, options.tone) != imaging::Status::Ok) return 127;
  return options.bits.threshold ? *options.bits.threshold : imaging::OtsuThreshold(grey);
}

std::vector<Variant> Variants(const FramedImage& framed, const imaging::FaceOptions& base) {
  std::vector<Variant> variants;
  // Each variant starts from a fresh copy of the base, so changes do not add up from one to the
  // next.
  const auto add = [&variants, &base](std::string label, auto change) {
    imaging::FaceOptions options = base;
    change(options);
    variants.push_back({std::move(label), options});
  };
  add("as given", [](imaging::FaceOptions&) {});
  const std::pair<const char*, imaging::DitherMethod> dithers[] = {
      {"atkinson", imaging::DitherMethod::Atkinson},
      {"floyd", imaging::DitherMethod::FloydSteinberg},
      {"ordered", imaging::DitherMethod::Ordered}};
  for (const auto& dither : dithers) {
    const imaging::DitherMethod method = dither.second;
    add(std::string("--dither ") + dither.first, [method](imaging::FaceOptions& options) {
      // Threshold and dithering are set as a pair, here and for the thresholds below: choosing one
      // clears the other, whatever the base held.
      options.bits = {std::nullopt, method};
    });
  }
  const int chosen = ChosenThreshold(framed, base);
  for (const int step : ThresholdSteps) {
    // Near the ends of the range the clamp can repeat a level: a chosen 10 gives 0, 0, 30 and 50.
    const int level = std::clamp(chosen + step, 0, 255);
    add("--threshold " + std::to_string(level), [level](imaging::FaceOptions& options) {
      options.bits = {level, std::nullopt};
    });
  }
  add("--sharpen 0", [](imaging::FaceOptions& options) { options.tone.sharpen = 0; });
  add("--sharpen 1.5", [](imaging::FaceOptions& options) { options.tone.sharpen = 1.5; });
  add("--normalize", [](imaging::FaceOptions& options) { options.tone.normalize = true; });
  add("--invert",
      [](imaging::FaceOptions& options) { options.tone.invert = !options.tone.invert; });
  add("--no-detect", [](imaging::FaceOptions& options) { options.framing.face.reset(); });
  add("--gravity north", [](imaging::FaceOptions& options) {
    options.framing.face.reset();
    options.framing.gravity = imaging::Gravity::North;
  });
  add("--fit", [](imaging::FaceOptions& options) {
    options.framing.face.reset();
    options.framing.fit = true;
  });
  return variants;
}

}  // namespace

std::string PreviewSheet(const std::string& name, std::string_view bytes,
                         const ImportOptions& options) {
  const FramedImage framed = DecodeAndFrame(name, bytes, options);
  imaging::FaceOptions base = options.face;
  // The crop in the options is in pixels of the stored image; the framing that replaces it is
  // already in those of the working picture, which FaceOf and Fits use.
  base.framing = framed.framing;
  std::vector<SheetEntry> entries;
  const std::vector<Variant> variants = Variants(framed, base);
  for (const Variant& variant : variants) {
    // A long strip cannot be padded to a square: the sheet then goes
    // without its --fit face, unless the options as given ask for one.
    if (&variant != &variants.front() && !Fits(framed, variant.options)) continue;
    entries.push_back({variant.label, FaceOfBits(FaceOf(name, framed, variant.options))});
  }
  const GreyImage sheet = DrawContactSheet(entries, Columns, Scale);
  return EncodePng(sheet.pixels, sheet.width, sheet.height, 1);
}

}  // namespace ppk::tool
