// Packed texts of known faces, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "core/face_grid.hpp"
#include "pictopak.h"
#include "support.hpp"

namespace {

std::string Repeat(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

std::string Pack(const std::string& face, int32_t* status) {
  std::string buf = face;
  buf.resize(std::max<std::size_t>(buf.size() + 1, 1057), '\0');
  *status = pictopak(buf.data());
  return std::string(buf.c_str());
}

std::string Unpack(const std::string& packed, int32_t* status) {
  std::string buf = packed;
  buf.resize(std::max<std::size_t>(buf.size() + 1, 1057), '\0');
  const int32_t result = unpictopak(buf.data());
  if (status != nullptr) *status = result;
  return std::string(buf.c_str());
}

TEST(Golden, AllClearFace) {
  const std::string face = Repeat("0x0000,0x0000,0x0000,\n", 48);
  int32_t status = 99;
  EXPECT_EQ(Pack(face, &status), " ,\\m{?h\\)X\n");
  EXPECT_EQ(status, StatusOk);
  EXPECT_EQ(Unpack(" ,\\m{?h\\)X\n", &status), face);
  EXPECT_EQ(status, StatusOk);
}

TEST(Golden, AllSetFace) {
  const std::string face = Repeat("0xFFFF,0xFFFF,0xFFFF,\n", 48);
  const std::string packed = " '&60&-ifDj0GUxm@Cf*6$heK[btW(8TLSc6uRpvSLw;CV>aG?f!*9#$/L<mV\"R\n";
  int32_t status = 99;
  EXPECT_EQ(Pack(face, &status), packed);
  EXPECT_EQ(status, StatusOk);
  EXPECT_EQ(Unpack(packed, &status), face);
}

// unpictopak of a text without digits: the face whose transformed picture
// has exactly the pixels at an even column and an even row set.
TEST(Golden, EmptyPackedText) {
  const std::vector<std::pair<std::vector<int>, std::string>> evenRows = {
      {{0, 10, 22, 34, 46}, "0xAAAA,0xAAAA,0xAAAA,\n"},
      {{2, 14, 26, 38}, "0xAAAA,0xAAAA,0xAAA8,\n"},
      {{4, 16, 28, 40}, "0xA222,0x2222,0x222A,\n"},
      {{6, 18, 30, 42}, "0xAAAA,0xAAAA,0xAAA2,\n"},
      {{8, 20, 32, 44}, "0xA222,0x2222,0x2228,\n"},
      {{12, 24, 36}, "0xA222,0x2222,0x2222,\n"},
  };
  std::vector<std::string> lines(48, "0x0000,0x0000,0x0000,\n");
  for (const auto& [rows, line] : evenRows) {
    for (const int row : rows) lines[static_cast<std::size_t>(row)] = line;
  }
  std::string face;
  for (const std::string& line : lines) face += line;

  int32_t status = 99;
  EXPECT_EQ(Unpack("", &status), face);
  EXPECT_EQ(status, StatusOk);

  // The encoder never produces the empty text: it packs that face in 226
  // digits, which decode to the same face.
  const std::string packed = Pack(face, &status);
  EXPECT_EQ(status, StatusOk);
  EXPECT_EQ(
      std::count_if(packed.begin(), packed.end(), [](char c) { return c >= '!' && c <= '~'; }),
      226);
  EXPECT_EQ(Unpack(packed, &status), face);
}

// The faces of the most information: the transformed picture is all set but
// one 2x2 cell, at the same place in each of the nine blocks. Every place
// packs to 608 digits, the most any face needs: 8 lines, 625 bytes.
TEST(Golden, LongestFaces) {
  namespace core = ppk::core;
  for (int cell = 0; cell < 64; ++cell) {
    SCOPED_TRACE(cell);
    ppk::test::Picture transformed{};
    for (int p = 0; p < 48 * 48; ++p) {
      const int x = p % 48 % 16;
      const int y = p / 48 % 16;
      transformed[static_cast<std::size_t>(p)] = (x / 2 == cell % 8 && y / 2 == cell / 8) ? 0 : 1;
    }
    std::copy(transformed.begin(), transformed.end(), core::FaceGrid.begin());
    ::UnGenFace();
    std::string face(1057, '\0');
    ::WriteFace(face.data());
    face.resize(1056);

    int32_t status = 99;
    const std::string packed = Pack(face, &status);
    EXPECT_EQ(status, StatusOk);
    EXPECT_TRUE(std::equal(transformed.begin(), transformed.end(), core::FaceGrid.begin()));
    EXPECT_EQ(packed.size() + 1, 625u);
    EXPECT_EQ(std::count(packed.begin(), packed.end(), '\n'), 8);
    EXPECT_EQ(
        std::count_if(packed.begin(), packed.end(), [](char c) { return c >= '!' && c <= '~'; }),
        608);
    EXPECT_EQ(Unpack(packed, &status), face);
    EXPECT_EQ(status, StatusOk);
  }
}

std::vector<std::string> SampleFaces() {
  return {Unpack("", nullptr), ppk::test::FaceText(ppk::test::RandomPicture(11, 0.4)),
          Repeat("0xFFFF,0xFFFF,0xFFFF,\n", 48)};
}

TEST(Golden, BareDigitsInEitherCasePackLikeTheCanonicalText) {
  for (const std::string& face : SampleFaces()) {
    int32_t status = 99;
    const std::string packed = Pack(face, &status);
    std::string upper;
    for (std::size_t i = 0; i < face.size(); ++i) {
      // Keep the digits; drop each "0" that an "x" follows, and the "x".
      if (std::isxdigit(static_cast<unsigned char>(face[i])) && face[i + 1] != 'x') {
        upper += face[i];
      }
    }
    ASSERT_EQ(upper.size(), 576u);
    std::string lower = upper;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
      return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    for (const std::string& bare : {upper, lower}) {
      EXPECT_EQ(Pack(bare, &status), packed) << bare;
      EXPECT_EQ(status, StatusOk);
    }
  }
}

TEST(Golden, OneExcessDigitWarnsAndPacksTheFirst576) {
  for (const std::string& face : SampleFaces()) {
    int32_t status = 99;
    const std::string packed = Pack(face, &status);
    for (const char* extra : {"7", "0x1", "\nF"}) {
      EXPECT_EQ(Pack(face + extra, &status), packed);
      EXPECT_EQ(status, StatusExcessDigits);
    }
  }
}

}  // namespace
