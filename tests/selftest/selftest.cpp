// A self-contained test of the library through its C functions alone, with
// no test framework, so that it builds with any cross compiler and runs
// under an emulator: golden face and packed texts, the worked values of the
// format, and random round trips. It prints the packed texts of its random
// faces, so that the runs on two machines can be compared byte for byte.
//
//   pictopak_selftest [--texts]   exit 0 when every check passes
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "pictopak.h"

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  if (!ok) {
    ++failures;
    std::printf("FAILED: %s\n", what);
  }
}

std::string Repeat(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

// Runs an entry point on a copy of text in a buffer of ample room.
std::string Call(int32_t (*entry)(char*), const std::string& text, int32_t& status) {
  static char buf[4096];
  std::memset(buf, 0, sizeof buf);
  std::memcpy(buf, text.c_str(), text.size() + 1);
  status = entry(buf);
  return buf;
}

void GoldenTexts() {
  const std::string clearFace = Repeat("0x0000,0x0000,0x0000,\n", 48);
  const std::string setFace = Repeat("0xFFFF,0xFFFF,0xFFFF,\n", 48);
  const std::string clearPacked = " ,\\m{?h\\)X\n";
  const std::string setPacked =
      " '&60&-ifDj0GUxm@Cf*6$heK[btW(8TLSc6uRpvSLw;CV>aG?f!*9#$/L<mV\"R\n";
  int32_t status = 99;
  Check(Call(pictopak, clearFace, status) == clearPacked && status == StatusOk,
        "the all-clear face packs to its golden text");
  Check(Call(unpictopak, clearPacked, status) == clearFace && status == StatusOk,
        "the all-clear text unpacks to its face");
  Check(Call(pictopak, setFace, status) == setPacked && status == StatusOk,
        "the all-set face packs to its golden text");
  Check(Call(unpictopak, setPacked, status) == setFace && status == StatusOk,
        "the all-set text unpacks to its face");

  // The empty text: odd rows clear, even rows from a short table.
  std::string emptyFace;
  for (int y = 0; y < 48; ++y) {
    const char* line = "0x0000,0x0000,0x0000,\n";
    if (y % 2 == 0) {
      const int r = y % 12;
      line = r == 0 && y != 0 ? "0xA222,0x2222,0x2222,\n"
             : r == 2         ? "0xAAAA,0xAAAA,0xAAA8,\n"
             : r == 4         ? "0xA222,0x2222,0x222A,\n"
             : r == 6         ? "0xAAAA,0xAAAA,0xAAA2,\n"
             : r == 8         ? "0xA222,0x2222,0x2228,\n"
                              : "0xAAAA,0xAAAA,0xAAAA,\n";
    }
    emptyFace += line;
  }
  Check(Call(unpictopak, "", status) == emptyFace && status == StatusOk,
        "the empty text unpacks to its golden face");
  const std::string repacked = Call(pictopak, emptyFace, status);
  int digits = 0;
  for (const char c : repacked) digits += c > ' ' ? 1 : 0;
  Check(digits == 226, "the empty text's face packs again to 226 digits");

  Call(unpictopak, std::string(703, '~'), status);
  Check(status == StatusOk, "703 tildes fit");
  Call(unpictopak, std::string(704, '~'), status);
  Check(status == StatusOverflow, "704 tildes overflow");
  Call(pictopak, std::string(575, 'F'), status);
  Check(status == StatusMissingDigits, "575 digits are too few");
  Check(Call(pictopak, setFace + "F", status) == setPacked && status == StatusExcessDigits,
        "a 577th digit is a warning and packs the first 576");
}

// The number's value as text in base 94 (BigWrite), which leaves it zero.
std::string Written() {
  char buf[800];
  BigWrite(buf);
  return buf;
}

void SetNumber(uint32_t value) {
  BigClear();
  for (int shift = 24; shift >= 0; shift -= 8) {
    BigMul(0);
    BigAdd(static_cast<uint16_t>((value >> shift) & 0xFF));
  }
}

void WorkedValues() {
  // 5000 is the base-94 digits 53 and 18.
  SetNumber(5000);
  Check(Written() == " V3\n", "5000 is written as V3");

  // One symbol each way: Grey (251, 0) and White (4, 251) of level 0 onto
  // 1000, and the 2x2 block of four set pixels coded and decoded.
  const Probability level0[3] = {{1, 255}, {251, 0}, {4, 251}};
  const Probability level3[3] = {{131, 0}, {0, 0}, {125, 131}};
  const Probability patterns[16] = {{0, 0},    {38, 0},  {38, 38},  {13, 152}, {38, 76},  {13, 165},
                                    {13, 178}, {6, 230}, {38, 114}, {13, 191}, {13, 204}, {6, 236},
                                    {13, 217}, {6, 242}, {5, 248},  {3, 253}};
  SetNumber(1000);
  BigPush(&level0[1]);
  SetNumber(1015);
  const std::string expected1015 = Written();
  SetNumber(1000);
  BigPush(&level0[1]);
  Check(Written() == expected1015, "Grey of level 0 onto 1000 gives 1015");
  SetNumber(1000);
  BigPush(&level0[2]);
  const std::string got = Written();
  SetNumber(64251);
  Check(got == Written(), "White of level 0 onto 1000 gives 64251");

  BigClear();
  BigPush(&patterns[15]);
  BigPush(&level3[0]);
  const std::string coded = Written();
  SetNumber(378);
  Check(coded == Written(), "Black of level 3 over pattern 15 codes to 378");
  SetNumber(378);
  Check(BigPop(level3) == 0, "378 pops Black of level 3");
  Check(BigPop(patterns) == 15, "then pattern 15");
  Check(Written() == " \n", "and leaves zero");

  // The all-clear transformed grid: nine White symbols, the number
  // 70931694063976443 (hexadecimal FBFFFFFBFFFFFB), nine digits.
  int32_t status = 0;
  const std::string clearPacked = Call(pictopak, Repeat("0x0000,0x0000,0x0000,\n", 48), status);
  BigClear();
  for (const uint32_t part : {0xFBFFFFu, 0xFBFFFFFBu}) {
    for (int shift = part > 0xFFFFFFu ? 24 : 16; shift >= 0; shift -= 8) {
      BigMul(0);
      BigAdd(static_cast<uint16_t>((part >> shift) & 0xFF));
    }
  }
  Check(Written() == clearPacked, "the all-clear number is FBFFFFFBFFFFFB");
}

// xorshift64*, fixed here so that every machine draws the same faces.
struct Random {
  uint64_t state;
  uint64_t Next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 2685821657736338717ull;
  }
};

// Random faces of densities from 2% to 98%, and of 2x2 to 8x8 tiles; each
// packs, unpacks to itself, and its packed text is printed with --texts.
void RoundTrips(bool print) {
  Random rng{0x9e3779b97f4a7c15ull};
  static const char Hex[] = "0123456789ABCDEF";
  for (int face = 0; face < 300; ++face) {
    const uint64_t density = 2 + rng.Next() % 97;  // percent
    const int tile = face % 3 == 0 ? 1 << (1 + rng.Next() % 3) : 1;
    uint8_t pixels[48][48];
    for (int y = 0; y < 48; y += tile) {
      for (int x = 0; x < 48; x += tile) {
        const uint8_t v = rng.Next() % 100 < density ? 1 : 0;
        for (int dy = 0; dy < tile; ++dy)
          for (int dx = 0; dx < tile; ++dx) pixels[y + dy][x + dx] = v;
      }
    }
    std::string text;
    for (int y = 0; y < 48; ++y) {
      for (int g = 0; g < 3; ++g) {
        text += "0x";
        for (int d = 0; d < 4; ++d) {
          int v = 0;
          for (int b = 0; b < 4; ++b) v = 2 * v + pixels[y][16 * g + 4 * d + b];
          text += Hex[v];
        }
        text += ',';
      }
      text += '\n';
    }
    int32_t status = 99;
    const std::string packed = Call(pictopak, text, status);
    Check(status == StatusOk, "a random face packs");
    Check(packed.size() <= 624, "a packed text fits 625 bytes");
    Check(Call(unpictopak, packed, status) == text && status == StatusOk,
          "a random face comes back from its packed text");
    if (print) std::fputs(packed.c_str(), stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool print = argc > 1 && std::strcmp(argv[1], "--texts") == 0;
  GoldenTexts();
  WorkedValues();
  RoundTrips(print);
  if (failures > 0) {
    std::printf("%d checks failed\n", failures);
    return 1;
  }
  if (!print) std::printf("all checks passed\n");
  return 0;
}
