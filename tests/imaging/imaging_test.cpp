/*
 * Checks the path from RGBA pixels to a 48x48 black-and-white face, and the single steps on the
 * way. Most tests draw a picture in memory, send it through FaceFromPixels by way of FaceOf, and
 * compare the resulting bits or their count; the threshold and tone tests call their steps
 * directly on a grey face. A set bit stands for a dark pixel throughout. The last tests cover
 * refused arguments and the agreement of the face text with the library's own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "face_pipeline.hpp"
#include "pictopak.hpp"
#include "threshold.hpp"
#include "tone.hpp"

namespace ppk::imaging {
namespace {

// An RGBA picture of four bytes per pixel, row by row without padding, which is the layout the
// views hand to the pipeline.
struct Picture {
  int width;
  int height;
  std::vector<std::uint8_t> rgba;

  Picture(int w, int h, std::uint8_t grey = 255, std::uint8_t alpha = 255)
      : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4) {
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      rgba[i] = rgba[i + 1] = rgba[i + 2] = grey;
      rgba[i + 3] = alpha;
    }
  }
  // Writes the three colour bytes and leaves alpha as it is. The rectangle must lie inside the
  // picture, since nothing is clipped.
  void Fill(int x0, int y0, int w, int h, std::uint8_t grey) {
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) {
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
        rgba[at] = rgba[at + 1] = rgba[at + 2] = grey;
      }
    }
  }
  // The view borrows rgba, so the Picture must outlive it.
  RgbaView View() const { return {rgba, width, height}; }
};

FaceBits RandomBits(unsigned seed, double density) {
  std::mt19937 random(seed);
  std::bernoulli_distribution set(density);
  FaceBits bits{};
  for (auto& bit : bits) bit = set(random) ? 1 : 0;
  return bits;
}

// The bits drawn as a picture, each pixel a scale x scale square, placed at
// (left, top) of a white picture.
Picture Draw(const FaceBits& bits, int scale, int width, int height, int left, int top) {
  Picture picture(width, height);
  for (int y = 0; y < FaceSide; ++y) {
    for (int x = 0; x < FaceSide; ++x) {
      if (bits[y * FaceSide + x]) picture.Fill(left + x * scale, top + y * scale, scale, scale, 0);
    }
  }
  return picture;
}

// EXPECT is used because ASSERT needs a function returning void. After a failed status the caller
// still gets a face and its own comparisons run too.
FaceBits FaceOf(const Picture& picture, const FaceOptions& options = {}) {
  FaceBits face{};
  EXPECT_EQ(FaceFromPixels(picture.View(), options, face), Status::Ok);
  return face;
}

int CountSet(const FaceBits& bits) {
  return static_cast<int>(std::count(bits.begin(), bits.end(), 1));
}

// A face exported at a small scale imports as itself. Not always beyond:
// the Mitchell filter's reach into the neighbours blurs a lone pixel, and in
// a dense face, or at scale 8 and up, Otsu's threshold can land on the wrong
// side of one; the tool's tests cover the faces it exports.
TEST(Pipeline, DrawnFaceComesBackAtEveryScale) {
  for (const double density : {0.05, 0.3, 0.5}) {
    // The density also gives the seed, 0.05 becoming 5, so each density has a pattern of its own.
    const FaceBits bits = RandomBits(static_cast<unsigned>(density * 100), density);
    for (const int scale : {1, 2, 3, 5}) {
      const int side = FaceSide * scale;
      SCOPED_TRACE(testing::Message() << "density " << density << " scale " << scale);
      EXPECT_EQ(FaceOf(Draw(bits, scale, side, side, 0, 0)), bits);
    }
  }
}

// The pattern sits at a known place on white, so it comes back bit for bit just when the pipeline
// picks exactly that square.
TEST(Pipeline, GravityAndCropPickTheSquare) {
  const FaceBits bits = RandomBits(7, 0.4);
  struct Case {
    int width, height, left, top;
    FramingOptions framing;
  };
  // The slack lies along one axis: a 96x48 picture leaves 96 - 48 = 48 columns, so the centre
  // starts at 24, West at 0 and East at 48. In a tall picture SouthWest therefore acts as South.
  const Case cases[] = {
      {96, 48, 24, 0, {}},  // centre of a wide picture
      {48, 96, 0, 24, {}},  // centre of a tall one
      {96, 48, 0, 0, {std::nullopt, std::nullopt, Gravity::West, false}},
      {96, 48, 48, 0, {std::nullopt, std::nullopt, Gravity::East, false}},
      {48, 96, 0, 0, {std::nullopt, std::nullopt, Gravity::North, false}},
      {48, 96, 0, 48, {std::nullopt, std::nullopt, Gravity::SouthWest, false}},
      {200, 150, 31, 77, {Rect{31, 77, 48, 48}, std::nullopt, Gravity::Centre, false}},
      // The crop wins over a face box.
      {200, 150, 31, 77, {Rect{31, 77, 48, 48}, Rect{0, 0, 20, 20}, Gravity::Centre, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "+" << c.left << "+" << c.top);
    EXPECT_EQ(FaceOf(Draw(bits, 1, c.width, c.height, c.left, c.top), {c.framing, {}, {}}), bits);
  }
}

TEST(Pipeline, FitPadsWithWhite) {
  Picture black(96, 48, 0);
  FaceOptions options;
  options.framing.fit = true;
  const FaceBits face = FaceOf(black, options);
  for (int y = 0; y < FaceSide; ++y) {
    // Fitting shrinks 96x48 to 48x24, leaving 24 rows of padding. Half of it goes above, so black
    // covers rows 12 to 35.
    const bool inside = y >= 12 && y < 36;
    EXPECT_EQ(face[y * FaceSide + 5], inside ? 1 : 0) << "row " << y;
  }
  // North moves all the padding below: black now covers rows 0 to 23, and row 30 is white.
  options.framing.gravity = Gravity::North;
  const FaceBits north = FaceOf(black, options);
  EXPECT_EQ(north[0], 1);
  EXPECT_EQ(north[30 * FaceSide], 0);
}

TEST(Pipeline, TransparentIsWhite) {
  EXPECT_EQ(CountSet(FaceOf(Picture(60, 60, 0, 0))), 0);
  EXPECT_EQ(CountSet(FaceOf(Picture(60, 60, 0, 255))), static_cast<int>(FacePixels));
  const Picture half(60, 60, 0, 128);
  // Black at alpha 128 over white lets 255 - 128 = 127 of the white through.
  EXPECT_EQ(GreyAt(half.View(), 3, 3), 127);
}

TEST(Pipeline, FaceBoxFramesTheHeadAndStaysInside) {
  const Rect area{0, 0, 1000, 800};
  const Rect face{600, 100, 200, 200};
  const Square square = SquareAroundFace(face, area);
  // 420 is 2.1 times the box's 200.
  EXPECT_EQ(square.side, 420);
  EXPECT_LE(square.x, face.x);
  EXPECT_LE(square.y, face.y);
  EXPECT_GE(square.x + square.side, face.x + face.width);
  EXPECT_GE(square.y + square.side, face.y + face.height);
  // A square centred on this box would cross the top and right borders; it is moved inside,
  // touching both.
  const Square cornered = SquareAroundFace(Rect{900, 0, 100, 100}, area);
  EXPECT_EQ(cornered.x + cornered.side, 1000);
  EXPECT_EQ(cornered.y, 0);
  // 2.1 * 700 = 1470 would not fit, so the side stops at 800, the area's shorter side.
  EXPECT_EQ(SquareAroundFace(Rect{0, 0, 700, 700}, area).side, 800);
}

TEST(Pipeline, ShrinkingAPhotoSizedPictureKeepsTheShapes) {
  // A dark disc on light grey, 1200x900: the face is the disc, round.
  Picture picture(1200, 900, 200);
  for (int y = 0; y < 900; ++y) {
    for (int x = 0; x < 1200; ++x) {
      if ((x - 600) * (x - 600) + (y - 450) * (y - 450) < 300 * 300) picture.Fill(x, y, 1, 1, 30);
    }
  }
  // The count should be near 3.14159 * 256 = 804, give or take 40. The centre and corner checks
  // add that the dark part is the disc and not the ground.
  const FaceBits face = FaceOf(picture);
  // Square 900 wide: the disc's diameter is 600/900 of 48 = 32 pixels.
  EXPECT_NEAR(CountSet(face), 3.14159 * 16 * 16, 40);
  EXPECT_EQ(face[24 * FaceSide + 24], 1);
  EXPECT_EQ(face[0], 0);
}

TEST(Dither, PureLevelsStayPureAndMidGreyIsHalf) {
  for (const DitherMethod method :
       {DitherMethod::FloydSteinberg, DitherMethod::Atkinson, DitherMethod::Ordered}) {
    SCOPED_TRACE(static_cast<int>(method));
    FaceOptions options;
    options.bits.dither = method;
    EXPECT_EQ(CountSet(FaceOf(Picture(96, 96, 0), options)), static_cast<int>(FacePixels));
    EXPECT_EQ(CountSet(FaceOf(Picture(96, 96, 255), options)), 0);
    // Grey 128 should set about half of the 2304 pixels, 1152, with a tolerance of 115.
    EXPECT_NEAR(CountSet(FaceOf(Picture(96, 96, 128), options)), FacePixels / 2, FacePixels / 20);
    // Atkinson passes on only 3/4 of the error, so light grey comes out lighter.
    const int light = CountSet(FaceOf(Picture(96, 96, 192), options));
    // Grey 192 is (255 - 192) / 255, about a quarter dark: the other methods must come within 144
    // of 576, while Atkinson must stay below 460.
    if (method == DitherMethod::Atkinson) {
      EXPECT_LT(light, static_cast<int>(FacePixels / 5));
    } else {
      EXPECT_NEAR(light, FacePixels / 4, FacePixels / 16);
    }
  }
}

TEST(Dither, OrderedRepeatsEveryEightPixels) {
  FaceOptions options;
  options.bits.dither = DitherMethod::Ordered;
  // The picture is one flat grey at the face's own size, so the dither pattern alone decides which
  // pixels are set. Each pixel is compared with the one 8 right and 8 down, hence the loops stop 8
  // short.
  const FaceBits face = FaceOf(Picture(48, 48, 100), options);
  for (int y = 0; y < FaceSide - 8; ++y) {
    for (int x = 0; x < FaceSide - 8; ++x) {
      ASSERT_EQ(face[y * FaceSide + x], face[(y + 8) * FaceSide + x + 8]);
    }
  }
}

TEST(Threshold, OtsuSplitsTwoLevelsAndFixedIsInclusive) {
  GreyFace grey{};
  for (std::size_t i = 0; i < FacePixels; ++i) grey[i] = i % 3 == 0 ? 40 : 210;
  const int otsu = OtsuThreshold(grey);
  // Pixels at or below the threshold are set, so anything from 40 to 209 separates the two levels;
  // 210 would set them all.
  EXPECT_GE(otsu, 40);
  EXPECT_LT(otsu, 210);
  EXPECT_EQ(CountSet(ApplyThreshold(grey, 40)), static_cast<int>(FacePixels / 3));
  EXPECT_EQ(CountSet(ApplyThreshold(grey, 39)), 0);
  grey.fill(90);
  // A single level offers no split, and the fallback is the middle value 127.
  EXPECT_EQ(OtsuThreshold(grey), 127);
}

TEST(Tone, EachStepDoesWhatItSays) {
  GreyFace grey{};
  for (std::size_t i = 0; i < FacePixels; ++i) grey[i] = static_cast<std::uint8_t>(100 + i % 50);
  GreyFace stretched = grey;
  Normalize(stretched);
  EXPECT_EQ(*std::min_element(stretched.begin(), stretched.end()), 0);
  EXPECT_EQ(*std::max_element(stretched.begin(), stretched.end()), 255);

  GreyFace flat{};
  flat.fill(77);
  // With lowest and highest equal there is no range to stretch, so the level must stay as it was.
  Normalize(flat);
  EXPECT_EQ(flat[0], 77);

  GreyFace lighter{};
  lighter.fill(64);
  ApplyGamma(lighter, 2);
  EXPECT_EQ(lighter[0], 128);  // 255 * sqrt(64 / 255) = 127.75

  GreyFace edge{};
  for (int y = 0; y < FaceSide; ++y) {
    // The levels 100 and 150 leave room on both sides, so the overshoot at the step between
    // columns 23 and 24 shows without being clamped. Column 5 is too far from the step to change.
    for (int x = 0; x < FaceSide; ++x) edge[y * FaceSide + x] = x < 24 ? 100 : 150;
  }
  Sharpen(edge, 1);
  EXPECT_LT(edge[10 * FaceSide + 23], 100);
  EXPECT_GT(edge[10 * FaceSide + 24], 150);
  EXPECT_EQ(edge[10 * FaceSide + 5], 100);

  GreyFace inverted{};
  inverted.fill(10);
  Invert(inverted);
  EXPECT_EQ(inverted[0], 245);
}

// Each case breaks one rule, so the expected status does not depend on the order in which the
// pipeline checks its arguments.
TEST(Pipeline, RefusesBadArguments) {
  const Picture picture(10, 10);
  FaceBits face{};
  const auto status = [&](const RgbaView& view, const FaceOptions& options) {
    return FaceFromPixels(view, options, face);
  };
  FaceOptions crop_outside;
  // The columns run from 0 to 9, so a crop starting at 10 begins just past the last one.
  crop_outside.framing.crop = Rect{10, 0, 5, 5};
  FaceOptions empty_crop;
  empty_crop.framing.crop = Rect{0, 0, 0, 5};
  FaceOptions bad_gamma;
  bad_gamma.tone.gamma = 0;
  FaceOptions nan_sharpen;
  // NaN compares false with every number, so a plain range test such as "less than zero" would let
  // it through.
  nan_sharpen.tone.sharpen = std::numeric_limits<double>::quiet_NaN();
  FaceOptions threshold_and_dither;
  threshold_and_dither.bits = {100, DitherMethod::Atkinson};
  FaceOptions threshold_too_high;
  threshold_too_high.bits.threshold = 256;

  EXPECT_EQ(status({picture.rgba, 0, 10}, {}), Status::EmptyPicture);
  EXPECT_EQ(status({picture.rgba, 10, -1}, {}), Status::EmptyPicture);
  EXPECT_EQ(status({picture.rgba, 11, 10}, {}), Status::PixelCountMismatch);
  // 10 * 10 * 4 = 400 bytes are needed; 399 is one short.
  EXPECT_EQ(status({std::span(picture.rgba).first(399), 10, 10}, {}), Status::PixelCountMismatch);
  EXPECT_EQ(status(picture.View(), crop_outside), Status::CropOutside);
  EXPECT_EQ(status(picture.View(), empty_crop), Status::CropOutside);
  EXPECT_EQ(status(picture.View(), bad_gamma), Status::BadGamma);
  EXPECT_EQ(status(picture.View(), nan_sharpen), Status::BadSharpen);
  EXPECT_EQ(status(picture.View(), threshold_and_dither), Status::BadThreshold);
  EXPECT_EQ(status(picture.View(), threshold_too_high), Status::BadThreshold);
}

// Builds the same face twice, through WriteFaceText and through the library's Face, so a change of
// format in one alone fails here.
TEST(FaceText, IsTheLibrarysCanonicalText) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    const FaceBits bits = RandomBits(seed, 0.5);
    Face face;
    for (int y = 0; y < FaceSide; ++y) {
      for (int x = 0; x < FaceSide; ++x) face.Set(x, y, bits[y * FaceSide + x] != 0);
    }
    // The extra byte holds the NUL that the string built from text.data() below needs to find its
    // end.
    std::array<char, FaceTextSize + 1> text{};
    WriteFaceText(bits, text);
    EXPECT_EQ(std::string(text.data()), face.ToText());
  }
}

}  // namespace
}  // namespace ppk::imaging
