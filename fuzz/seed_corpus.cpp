/*
 * Builds the starting inputs of the three fuzz targets in memory. Drawn pictures become face
 * texts, and each of these serves twice: as it stands for the pack target, and packed by the
 * library for the unpack target. Texts at the edges of the digit counts and number range follow,
 * then byte programs of big-number operations assembled by OpWriter. The library is called while
 * the list is being built, so SeedCorpus must not overlap another call into it.
 */
#include "seed_corpus.hpp"

#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <functional>
#include <vector>

#include "big_ops.hpp"
#include "pictopak.h"
#include "pictures.hpp"

namespace ppk::fuzz {

namespace {

constexpr int BlockSide = 16;

Picture Draw(const std::function<bool(int x, int y)>& isSet) {
  Picture picture{};
  for (int y = 0; y < Side; ++y) {
    for (int x = 0; x < Side; ++x) {
      picture[static_cast<std::size_t>(y * Side + x)] = isSet(x, y) ? 1 : 0;
    }
  }
  return picture;
}

// Tests for a ring with both edges included; an inner radius of 0 makes it a disc.
bool Within(double x, double y, double cx, double cy, double inner, double outer) {
  const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
  return d2 >= inner * inner && d2 <= outer * outer;
}

bool IsEye(int x, int y) { return Within(x, y, 16, 17, 0, 3) || Within(x, y, 31, 17, 0, 3); }

bool IsMouth(int x, int y) { return y > 29 && Within(x, y, 23.5, 24, 9, 11.5); }

// A line drawing of a face, and the same face filled in.
Picture Smiley() {
  return Draw([](int x, int y) {
    return Within(x, y, 23.5, 23.5, 20, 23) || IsEye(x, y) || IsMouth(x, y);
  });
}

Picture DarkFace() {
  return Draw([](int x, int y) {
    return Within(x, y, 23.5, 23.5, 0, 23) && !IsEye(x, y) && !IsMouth(x, y);
  });
}

// A linear congruential generator modulo 2^32 with a fixed start, so the picture is the same in
// every run. The top bit is used because the low bits of such a generator repeat after short
// periods.
Picture Noise() {
  std::uint32_t state = 12345;
  return Draw([&state](int, int) {
    state = state * 1664525u + 1013904223u;
    return (state >> 31) != 0;
  });
}

// Transformed pictures that reach the coder's limits: every 16x16 block set
// but for one clear 2x2 cell gives the most information; every 4x4 block
// with three set 2x2 cells and one clear gives the most symbols.
Picture MostInformation(int cellX, int cellY) {
  // The operators apply from left to right: x = 31 gives 15 and then 7, so cell indices run from 0
  // to 7 within each block.
  return Draw(
      [=](int x, int y) { return !(x % BlockSide / 2 == cellX && y % BlockSide / 2 == cellY); });
}

Picture MostSymbols() {
  return Draw([](int x, int y) { return !(x % 4 < 2 && y % 4 < 2); });
}

// The 576 digits of a picture without separators.
std::string HexDigits(const Picture& picture) {
  static constexpr char Alphabet[] = "0123456789ABCDEF";
  std::string digits;
  for (std::size_t p = 0; p < picture.size(); p += 4) {
    digits += Alphabet[picture[p] * 8 + picture[p + 1] * 4 + picture[p + 2] * 2 + picture[p + 3]];
  }
  return digits;
}

// pictopak replaces the text in place, hence the copy. A text from FaceText has 48 lines of 22
// characters, 1056 in all, and byte 1057 holds the NUL. The result ends at the first NUL, without
// the rest of the buffer.
std::string Packed(const std::string& faceText) {
  std::string buf = faceText;
  buf.resize(std::max<std::size_t>(buf.size() + 1, 1057), '\0');
  pictopak(buf.data());
  return buf.c_str();
}

// Each step divides n in place and takes the remainder as the next lowest digit, hence the final
// reverse: 96 leaves 2 and then 1, which become "#. Zero gives an empty string.
std::string Base94(mpz_class n) {
  std::string digits;
  while (n != 0) {
    digits += static_cast<char>(33 + mpz_fdiv_q_ui(n.get_mpz_t(), n.get_mpz_t(), 94));
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// Puts noise between the characters of a text.
std::string Interleaved(std::string_view text, std::string_view noise) {
  // The noise is reused in a cycle and must not be empty, since its length is the divisor below.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    out += noise[i % noise.size()];
  }
  return out;
}

// Assembles the byte program of a seed, each operation byte followed by its operands. Every call
// appends to the same string and returns the writer, so a chain reads in program order.
class OpWriter {
 public:
  OpWriter& Op(BigOp op) {
    bytes_ += static_cast<char>(op);
    return *this;
  }
  OpWriter& Byte(std::uint8_t b) {
    bytes_ += static_cast<char>(b);
    return *this;
  }
  OpWriter& Word(std::uint16_t w) { return Byte(w & 0xFF).Byte(static_cast<std::uint8_t>(w >> 8)); }
  OpWriter& Add(std::uint16_t v) { return Op(BigOp::Add).Word(v); }
  OpWriter& Mul(std::uint16_t v) { return Op(BigOp::Mul).Word(v); }
  OpWriter& Div(std::uint16_t v) { return Op(BigOp::Div).Word(v); }
  OpWriter& MulTimes(std::uint16_t v, int times) {
    // One operation covers up to 256 repeats, with the count less one in a byte: 573 becomes runs
    // of 256, 256 and 61, stored as 255, 255 and 60.
    for (; times > 0; times -= 256) {
      Op(BigOp::MulRepeated).Word(v).Byte(static_cast<std::uint8_t>(std::min(times, 256) - 1));
    }
    return *this;
  }
  OpWriter& Tildes(std::uint16_t n) { return Op(BigOp::ReadTildes).Word(n); }
  OpWriter& Read(std::string_view text) {
    // The length has a single byte, so a text may have at most 255 characters.
    Op(BigOp::Read).Byte(static_cast<std::uint8_t>(text.size()));
    bytes_ += text;
    return *this;
  }
  std::string Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

std::vector<Seed> BigOpSeeds() {
  std::vector<Seed> seeds;
  auto add = [&seeds](std::string name, const OpWriter& ops) {
    seeds.push_back({Target::BigOps, std::move(name), ops.Bytes()});
  };
  add("operands", OpWriter()
                      .Add(0)
                      .Add(256)
                      .Add(512)
                      .Add(511)
                      .Add(5)
                      .Mul(1)
                      .Mul(257)
                      .Mul(0)
                      .Mul(256)
                      .Mul(3)
                      .Div(1)
                      .Div(0)
                      .Div(2)
                      .Div(255)
                      .Div(256)
                      .Op(BigOp::Clear)
                      .Div(7)
                      .Mul(9));
  // From 574 cells a move by one cell gives 575; from 575 it fails.
  add("shift-to-capacity",
      OpWriter().Add(1).MulTimes(256, 573).Mul(0).Mul(0).Add(1).MulTimes(0, 600));
  // 575 cells of 255, then carries that reach and pass the last cell.
  OpWriter ones;
  ones.Add(255);
  for (int i = 0; i < 574; ++i) {
    ones.Mul(0).Add(511);
  }
  // Works on a copy, because the calls change the writer they are made on and the next seed starts
  // from the same bytes.
  add("carry-to-capacity", OpWriter(ones).Add(1).Mul(2).Mul(2).Add(255));
  add("double-at-capacity", OpWriter(ones).Mul(2).Mul(0x180).Add(1).Mul(128).Mul(2));
  add("tildes", OpWriter()
                    .Tildes(703)
                    .Div(94)
                    .Mul(94)
                    .Add(93)
                    .Add(1)
                    .Op(BigOp::Write)
                    .Tildes(703)
                    .Mul(2)
                    .Tildes(704)
                    .Tildes(702)
                    .Read("~~"));
  // 19 moved up by one cell, plus 136, is 5000, or 53 * 94 + 18: the digits V and 3, which also
  // open the text read next.
  add("text", OpWriter()
                  .Add(19)
                  .Mul(0)
                  .Add(136)
                  .Op(BigOp::Write)
                  .Read(" V3\n\t\x7f\x80\xff!~ ")
                  .Read(std::string(20, '!'))
                  .Op(BigOp::Write)
                  .Op(BigOp::Write)
                  .Add(1)
                  .Read("#")
                  .Op(BigOp::Write));
  OpWriter symbols;
  symbols.Tildes(300);
  for (std::uint8_t r = 0; r < 28; ++r) {
    symbols.Op(BigOp::Push).Byte(r);
  }
  for (std::uint8_t g = 0; g < 40; ++g) {
    symbols.Op(BigOp::Pop).Byte(g);
  }
  add("symbols", symbols.Op(BigOp::Clear).Op(BigOp::Pop).Byte(4).Op(BigOp::Pop).Byte(3));
  return seeds;
}

}  // namespace

std::string_view TargetName(Target target) {
  switch (target) {
    case Target::Unpack:
      return "unpack";
    case Target::Pack:
      return "pack";
    case Target::BigOps:
      return "big_ops";
  }
  return "unknown";
}

// Names must be distinct within a target: make_seed_corpus uses them as file names, and a
// duplicate would overwrite the earlier seed.
std::vector<Seed> SeedCorpus() {
  // The noisy-smiley seed below picks its face by position, so smiley must stay at index 2.
  const std::vector<std::pair<std::string, std::string>> faces = {
      {"all-clear", FaceText(Draw([](int, int) { return false; }))},
      {"all-set", FaceText(Draw([](int, int) { return true; }))},
      {"smiley", FaceText(Smiley())},
      {"dark-face", FaceText(DarkFace())},
      {"checkerboard", FaceText(Draw([](int x, int y) { return (x + y) % 2 == 1; }))},
      {"noise", FaceText(Noise())},
      {"most-information", FaceTextTransformedTo(MostInformation(0, 0))},
      {"most-information-late", FaceTextTransformedTo(MostInformation(7, 7))},
      {"most-symbols", FaceTextTransformedTo(MostSymbols())},
  };
  std::vector<Seed> seeds;
  for (const auto& [name, text] : faces) {
    seeds.push_back({Target::Pack, name, text});
    seeds.push_back({Target::Unpack, name, Packed(text)});
  }

  const std::string smiley = HexDigits(Smiley());
  std::string lower = smiley;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return static_cast<char>(std::tolower(c)); });
  // Most of these vary the count around the 576 digits of a full picture. In x-drops, if a 0 right
  // before an x belongs to a prefix, the opening holds 5, 0, A, 1 and 2, and 571 more digits make
  // 576.
  const std::vector<std::pair<std::string, std::string>> faceTexts = {
      {"empty", ""},
      {"bare-lower", lower},
      {"575-digits", smiley.substr(0, 575)},
      {"577-digits", smiley + "7"},
      {"575-then-0x5", smiley.substr(0, 575) + "0x5"},
      {"x-drops", "x50xx00xA0x12" + std::string(571, 'c')},
      {"high-bytes", Interleaved(smiley, "\x80\xff\t,{} \n\x01")},
  };
  for (const auto& [name, text] : faceTexts) {
    seeds.push_back({Target::Pack, name, text});
  }

  // 576 base-256 digits are 4608 bits, so capacity is the first number that needs a 577th. A tilde
  // is the highest base-94 digit: 703 of them make 94^703 - 1, just under 2^4608, while 704 go
  // past it.
  const mpz_class capacity = mpz_class(1) << 4608;
  const std::vector<std::pair<std::string, std::string>> packedTexts = {
      {"empty", ""},
      {"one-digit", " #\n"},
      {"zeros", std::string(50, '!')},
      {"703-tildes", std::string(703, '~')},
      {"704-tildes", std::string(704, '~')},
      {"largest-number", Base94(capacity - 1)},
      {"past-largest-number", Base94(capacity)},
      {"noisy-smiley", Interleaved(Packed(faces[2].second), "\t\x7f\x80\xff \n")},
  };
  for (const auto& [name, text] : packedTexts) {
    seeds.push_back({Target::Unpack, name, text});
  }

  for (Seed& seed : BigOpSeeds()) {
    seeds.push_back(std::move(seed));
  }
  return seeds;
}

}  // namespace ppk::fuzz
