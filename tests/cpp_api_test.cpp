// The C++ interface of pictopak.hpp: results, buffers, faces and threads.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "pictopak.hpp"

namespace {

using namespace std::string_literals;

std::string Repeat(std::string_view part, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += part;
  return out;
}

const std::string ClearText = Repeat("0x0000,0x0000,0x0000,\n", 48);
const std::string SetText = Repeat("0xFFFF,0xFFFF,0xFFFF,\n", 48);
const std::string ClearPacked = " ,\\m{?h\\)X\n";
const std::string SetPacked = " '&60&-ifDj0GUxm@Cf*6$heK[btW(8TLSc6uRpvSLw;CV>aG?f!*9#$/L<mV\"R\n";

// A face with pixels set at random, about `density` of them.
ppk::Face RandomFace(std::mt19937& rng, double density) {
  std::bernoulli_distribution set(density);
  ppk::Face face;
  for (int row = 0; row < ppk::Face::Side; ++row) {
    for (int column = 0; column < ppk::Face::Side; ++column) face.Set(column, row, set(rng));
  }
  return face;
}

struct PackCase {
  const char* name;
  std::string face_text;
  ppk::Status status;  // Ok, ExcessDigits or MissingDigits
  std::string packed;  // when not MissingDigits
};

TEST(CppPack, StatusesAndTexts) {
  const std::string bare_lower = Repeat("f", 576);
  const std::vector<PackCase> cases = {
      {"canonical clear", ClearText, ppk::Status::Ok, ClearPacked},
      {"canonical set", SetText, ppk::Status::Ok, SetPacked},
      {"bare lower-case digits", bare_lower, ppk::Status::Ok, SetPacked},
      {"one digit too many", ClearText + "7", ppk::Status::ExcessDigits, ClearPacked},
      {"one digit short", Repeat("0", 575), ppk::Status::MissingDigits, ""},
      {"empty", "", ppk::Status::MissingDigits, ""},
      // Long inputs need buffers far larger than 625 bytes.
      {"long tail of blanks", SetText + Repeat(" ", 100000), ppk::Status::Ok, SetPacked},
      {"long tail of digits", SetText + Repeat("5", 100000), ppk::Status::ExcessDigits, SetPacked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ppk::Result<ppk::Packed> packed = ppk::Pack(c.face_text);
    if (c.status == ppk::Status::MissingDigits) {
      ASSERT_FALSE(packed.has_value());
      EXPECT_EQ(packed.error().status(), ppk::Status::MissingDigits);
      continue;
    }
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(packed->text, c.packed);
    EXPECT_EQ(packed->excess_digits, c.status == ppk::Status::ExcessDigits);
  }
}

TEST(CppUnpack, StatusesAndTexts) {
  EXPECT_EQ(ppk::Unpack(ClearPacked).value(), ClearText);
  EXPECT_EQ(ppk::Unpack(SetPacked).value(), SetText);
  // The empty text decodes to a fixed pattern, and a run of "!" is zero too.
  const std::string empty = ppk::Unpack("").value();
  EXPECT_EQ(empty.size(), 1056u);
  EXPECT_EQ(empty.substr(0, 22), "0xAAAA,0xAAAA,0xAAAA,\n");
  EXPECT_EQ(ppk::Unpack(Repeat("!", 5000)).value(), empty);
  // The largest number that fits, and one digit more.
  EXPECT_TRUE(ppk::Unpack(Repeat("~", 703)).has_value());
  const auto overflow = ppk::Unpack(Repeat("~", 704));
  ASSERT_FALSE(overflow.has_value());
  EXPECT_EQ(overflow.error(), ppk::Error(ppk::Status::Overflow));
  // Leading zero digits make a long input without changing the number.
  EXPECT_EQ(ppk::Unpack(Repeat("!", 100000) + SetPacked).value(), SetText);
}

TEST(CppBuffers, NulIsSkippedLikeAnyOtherNonDigit) {
  // Were the text cut at its first NUL, the face would lack digits.
  std::string face_text = SetText;
  for (std::size_t i = 5; i < face_text.size(); i += 37) face_text.insert(i, 1, '\0');
  ASSERT_GT(face_text.find('\0'), 0u);
  const auto packed = ppk::Pack(face_text);
  ASSERT_TRUE(packed.has_value());
  EXPECT_EQ(packed->text, SetPacked);

  const std::string packed_with_nuls =
      "\0"s + SetPacked.substr(0, 20) + "\0\0"s + SetPacked.substr(20);
  EXPECT_EQ(ppk::Unpack(packed_with_nuls).value(), SetText);

  // NULs do not count as digits, and a "0" before one is still dropped by an "x" after it.
  EXPECT_FALSE(ppk::Pack(Repeat("\0"s, 2000)).has_value());
  EXPECT_EQ(ppk::Pack("0\0x"s + Repeat("F", 576)).value().text, SetPacked);
}

TEST(CppFace, PixelsByColumnAndRow) {
  ppk::Face face;
  EXPECT_FALSE(face.Get(3, 7));
  face.Set(3, 7);
  EXPECT_TRUE(face.Get(3, 7));
  EXPECT_FALSE(face.Get(7, 3));
  face.Set(3, 7, false);
  EXPECT_EQ(face, ppk::Face());

  // Outside the picture: reads clear, writes ignored, neighbours untouched.
  for (const auto& [column, row] : {std::pair{-1, 0}, {48, 0}, {0, -1}, {0, 48}, {1000, 1000}}) {
    face.Set(column, row);
    EXPECT_FALSE(face.Get(column, row));
  }
  EXPECT_EQ(face, ppk::Face());
}

TEST(CppFace, CanonicalTextPlacesColumnsAndRows) {
  ppk::Face face;
  face.Set(0, 0);
  face.Set(47, 1);
  face.Set(16, 47);
  face.Set(5, 47);
  const std::string text = face.ToText();
  ASSERT_EQ(text.size(), 1056u);
  EXPECT_EQ(text.substr(0, 22), "0x8000,0x0000,0x0000,\n");
  EXPECT_EQ(text.substr(22, 22), "0x0000,0x0000,0x0001,\n");
  EXPECT_EQ(text.substr(47 * 22), "0x0400,0x8000,0x0000,\n");
  EXPECT_EQ(text.substr(44, 22), "0x0000,0x0000,0x0000,\n");
  // The library writes the same text for the same picture.
  EXPECT_EQ(ppk::Unpack(face.ToPacked()).value(), text);
}

TEST(CppFace, TextAndPackedRoundTrips) {
  std::mt19937 rng(1234);
  for (const double density : {0.0, 0.02, 0.3, 0.5, 0.9, 1.0}) {
    SCOPED_TRACE(density);
    const ppk::Face face = RandomFace(rng, density);
    const auto parsed = ppk::Face::FromText(face.ToText());
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->face, face);
    EXPECT_FALSE(parsed->excess_digits);
    const std::string packed = face.ToPacked();
    EXPECT_EQ(ppk::Face::FromPacked(packed).value(), face);
    EXPECT_EQ(ppk::Pack(face.ToText()).value().text, packed);
  }
  EXPECT_EQ(ppk::Face::FromPacked(ClearPacked).value(), ppk::Face());
  EXPECT_EQ(ppk::Face().ToText(), ClearText);
}

TEST(CppFace, FromTextReadsAsLenientlyAsTheLibrary) {
  // "x" drops a zero digit before it; other characters are skipped.
  const std::string digits = Repeat("A0x5", 288);  // 576 digits: "A5" repeated
  ppk::Face expected;
  for (int row = 0; row < 48; ++row) {
    for (int column = 0; column < 48; ++column) {
      // A = 1010, 5 = 0101: every column of the pattern 1010 0101 ...
      const int bit = column % 8;
      expected.Set(column, row, bit == 0 || bit == 2 || bit == 5 || bit == 7);
    }
  }
  const auto parsed = ppk::Face::FromText("{ " + digits + " };\n");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_FALSE(parsed->excess_digits) << "no digit follows the 576th";
  EXPECT_EQ(parsed->face, expected);

  const auto excess = ppk::Face::FromText(SetText + "0");
  ASSERT_TRUE(excess.has_value());
  EXPECT_TRUE(excess->excess_digits);
  EXPECT_EQ(excess->face.ToText(), SetText);

  const auto missing = ppk::Face::FromText(SetText.substr(0, SetText.size() - 3));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().status(), ppk::Status::MissingDigits);

  const auto overflow = ppk::Face::FromPacked(Repeat("~", 704));
  ASSERT_FALSE(overflow.has_value());
  EXPECT_EQ(overflow.error().status(), ppk::Status::Overflow);
}

#if defined(__cpp_lib_expected) && __cpp_lib_expected >= 202202L
static_assert(std::is_same_v<ppk::Result<int>, std::expected<int, ppk::Error>>);
#endif

TEST(CppResult, ErrorsAndAccess) {
  const auto failed = ppk::Unpack(Repeat("~", 800));
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.value_or("fallback"), "fallback");
  EXPECT_NE(failed.error().message().find("packed text too long"), std::string_view::npos);
  EXPECT_ANY_THROW((void)failed.value());
  EXPECT_NE(ppk::Error(ppk::Status::MissingDigits).message().find("too few"),
            std::string_view::npos);
  EXPECT_EQ(ppk::Unpack(ClearPacked).value_or("fallback"), ClearText);
}

// Every call goes through the one mutex, so many threads at once must each
// get exactly what a single thread gets.
TEST(CppThreads, ManyThreadsPackAndUnpackAtOnce) {
  constexpr int Threads = 8;
  constexpr int FacesPerThread = 4;
  constexpr int Rounds = 8;

  struct Expected {
    ppk::Face face;
    std::string text;
    std::string packed;
  };
  std::mt19937 rng(99);
  std::vector<std::vector<Expected>> work(Threads);
  for (auto& faces : work) {
    for (int i = 0; i < FacesPerThread; ++i) {
      const ppk::Face face = RandomFace(rng, 0.1 + 0.15 * i);
      faces.push_back({face, face.ToText(), face.ToPacked()});
    }
  }

  std::vector<int> failures(Threads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t] {
      int& failed = failures[t];
      for (int round = 0; round < Rounds; ++round) {
        for (const Expected& e : work[t]) {
          const auto packed = ppk::Pack(e.text);
          failed += !packed || packed->text != e.packed || packed->excess_digits;
          const auto text = ppk::Unpack(e.packed);
          failed += !text || *text != e.text;
          const auto face = ppk::Face::FromPacked(e.packed);
          failed += !face || *face != e.face;
          const auto parsed = ppk::Face::FromText(e.text);
          failed += !parsed || parsed->face != e.face;
          // Failures in between must not leak into other threads' calls.
          const auto missing = ppk::Pack(e.text.substr(0, 100));
          failed += missing || missing.error().status() != ppk::Status::MissingDigits;
          const auto overflow = ppk::Unpack(Repeat("~", 704));
          failed += overflow || overflow.error().status() != ppk::Status::Overflow;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < Threads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
