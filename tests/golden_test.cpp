// Packed texts of known faces, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "pictopak.h"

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
  *status = unpictopak(buf.data());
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
  const std::string packed =
      " '&60&-ifDj0GUxm@Cf*6$heK[btW(8TLSc6uRpvSLw;CV>aG?f!*9#$/L<mV\"R\n";
  int32_t status = 99;
  EXPECT_EQ(Pack(face, &status), packed);
  EXPECT_EQ(status, StatusOk);
  EXPECT_EQ(Unpack(packed, &status), face);
}

}  // namespace
