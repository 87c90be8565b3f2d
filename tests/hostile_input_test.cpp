// Hostile input: texts no well-behaved caller would send, each given to both
// entry points through the C interface, the C++ interface and the pictopak
// tool's encode and decode commands. None may crash
// or touch memory outside its buffer (the buffers are heap blocks of exactly
// the size the interface asks for, so AddressSanitizer builds catch that), and
// each gets the status the text defines.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "invariants.hpp"
#include "pictopak.h"
#include "pictopak.hpp"

namespace {

using ppk::fuzz::Bytes;

constexpr std::size_t MiB = 1 << 20;

struct Outcome {
  std::int32_t status;
  std::string text;
};

Outcome CallInPlace(std::int32_t (*entry)(char*), std::string_view input, std::size_t room) {
  std::vector<char> buf(std::max(input.size() + 1, room), '\0');
  std::copy(input.begin(), input.end(), buf.begin());
  const std::int32_t status = entry(buf.data());
  return {status, buf.data()};
}

Outcome Pack(std::string_view input) { return CallInPlace(pictopak, input, 625); }
Outcome Unpack(std::string_view input) { return CallInPlace(unpictopak, input, 1057); }

// Bytes 1 to 255, so that the whole text is read up to its final NUL.
std::string RandomBytes(std::size_t size) {
  std::mt19937 rng(20240601);
  std::uniform_int_distribution<int> byte(1, 255);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(rng));
  return bytes;
}

// Hexadecimal digits without a zero, so that no "x" can drop one.
std::string FaceDigits(std::size_t count) {
  std::string digits;
  for (std::size_t i = 0; i < count; ++i) digits += "123456789ABCDEF"[i * 7 % 15];
  return digits;
}

std::string Between(std::string_view text, char separator) {
  std::string out;
  for (const char c : text) {
    if (!out.empty()) out += separator;
    out += c;
  }
  return out;
}

bool IsHexDigit(int c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool IsPackedDigit(int c) { return c >= 33 && c <= 126; }

struct HostileInput {
  const char* name;
  std::string bytes;
  std::int32_t packStatus;
  std::int32_t unpackStatus;
};

std::vector<HostileInput> HostileInputs() {
  return {
      {"empty", "", StatusMissingDigits, StatusOk},
      {"lone NUL", std::string(1, '\0'), StatusMissingDigits, StatusOk},
      {"1 MiB of random bytes", RandomBytes(MiB), StatusExcessDigits, StatusOverflow},
      {"1 MiB of blanks", std::string(MiB, ' '), StatusMissingDigits, StatusOk},
      {"703 tildes", std::string(703, '~'), StatusMissingDigits, StatusOk},
      {"704 tildes", std::string(704, '~'), StatusMissingDigits, StatusOverflow},
      {"575 face digits", FaceDigits(575), StatusMissingDigits, StatusOk},
      {"577 face digits", FaceDigits(577), StatusExcessDigits, StatusOk},
      {"100,000 face digits", FaceDigits(100'000), StatusExcessDigits, StatusOverflow},
  };
}

TEST(HostileInput, CInterfaceGivesTheDefinedStatus) {
  for (const HostileInput& input : HostileInputs()) {
    SCOPED_TRACE(input.name);
    EXPECT_EQ(Pack(input.bytes).status, input.packStatus);
    EXPECT_EQ(Unpack(input.bytes).status, input.unpackStatus);
    // The deeper checks: the packed text, the face, the untouched buffer.
    EXPECT_EQ(ppk::fuzz::CheckPack(Bytes(input.bytes)), std::nullopt);
    EXPECT_EQ(ppk::fuzz::CheckUnpack(Bytes(input.bytes)), std::nullopt);
  }
}

TEST(HostileInput, CppInterfaceAgreesWithTheCInterface) {
  for (const HostileInput& input : HostileInputs()) {
    SCOPED_TRACE(input.name);
    const Outcome cPacked = Pack(input.bytes);
    const ppk::Result<ppk::Packed> packed = ppk::Pack(input.bytes);
    if (input.packStatus < 0) {
      ASSERT_FALSE(packed);
      EXPECT_EQ(static_cast<std::int32_t>(packed.error().status()), input.packStatus);
    } else {
      ASSERT_TRUE(packed);
      EXPECT_EQ(packed->text, cPacked.text);
      EXPECT_EQ(packed->excess_digits, input.packStatus == StatusExcessDigits);
    }
    const Outcome cUnpacked = Unpack(input.bytes);
    const ppk::Result<std::string> unpacked = ppk::Unpack(input.bytes);
    if (input.unpackStatus < 0) {
      ASSERT_FALSE(unpacked);
      EXPECT_EQ(static_cast<std::int32_t>(unpacked.error().status()), input.unpackStatus);
    } else {
      ASSERT_TRUE(unpacked);
      EXPECT_EQ(*unpacked, cUnpacked.text);
    }
  }
}

// A NUL ends the text for the C functions; the C++ interface skips it like
// any other non-digit, so what follows it still counts.
TEST(HostileInput, CppInterfaceReadsPastNuls) {
  const std::string digits = FaceDigits(576);
  const std::string withNuls = Between(digits, '\0');
  EXPECT_EQ(Pack(withNuls).status, StatusMissingDigits);
  const ppk::Result<ppk::Packed> packed = ppk::Pack(withNuls);
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed->text, Pack(digits).text);
}

TEST(HostileInput, EveryByteBetweenFaceDigits) {
  const std::string digits = FaceDigits(576);
  const Outcome plain = Pack(digits);
  ASSERT_EQ(plain.status, StatusOk);
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string text = Between(digits, static_cast<char>(b));
    const Outcome packed = Pack(text);
    if (IsHexDigit(b)) {
      EXPECT_EQ(packed.status, StatusExcessDigits);
    } else {
      EXPECT_EQ(packed.status, StatusOk);
      EXPECT_EQ(packed.text, plain.text);
    }
    EXPECT_EQ(ppk::fuzz::CheckPack(Bytes(text)), std::nullopt);
  }
}

TEST(HostileInput, EveryByteBetweenPackedDigits) {
  const std::string packed = Pack(FaceDigits(576)).text;
  std::string digits;
  std::copy_if(packed.begin(), packed.end(), std::back_inserter(digits),
               [](char c) { return IsPackedDigit(static_cast<unsigned char>(c)); });
  // Doubled, the digits no longer fit, whichever digit comes between.
  ASSERT_GT(digits.size(), 400u);
  const Outcome plain = Unpack(digits);
  ASSERT_EQ(plain.status, StatusOk);
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string text = Between(digits, static_cast<char>(b));
    const Outcome unpacked = Unpack(text);
    if (IsPackedDigit(b)) {
      EXPECT_EQ(unpacked.status, StatusOverflow);
    } else {
      EXPECT_EQ(unpacked.status, StatusOk);
      EXPECT_EQ(unpacked.text, plain.text);
    }
    EXPECT_EQ(ppk::fuzz::CheckUnpack(Bytes(text)), std::nullopt);
  }
}

#ifdef PICTOPAK_TOOL_PATH

struct ToolRun {
  int exitCode;
  std::string out;
  std::string err;
};

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Runs the tool with the input on its standard input. The files are named
// after the process, as ctest runs the tests side by side.
ToolRun RunTool(const std::string& command, const std::string& input) {
  const std::string stem = "hostile-" + std::to_string(getpid());
  const std::filesystem::path dir = testing::TempDir();
  const std::filesystem::path in = dir / (stem + ".in"), out = dir / (stem + ".out"),
                              err = dir / (stem + ".err");
  std::ofstream(in, std::ios::binary)
      .write(input.data(), static_cast<std::streamsize>(input.size()));
  const std::string line = std::string("'") + PICTOPAK_TOOL_PATH + "' " + command + " < '" +
                           in.string() + "' > '" + out.string() + "' 2> '" + err.string() + "'";
  const int status = std::system(line.c_str());
  ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
  for (const auto& file : {in, out, err}) std::filesystem::remove(file);
  return run;
}

bool IsOneLine(const std::string& text) {
  return text.rfind("pictopak: ", 0) == 0 && text.find('\n') == text.size() - 1;
}

TEST(HostileInput, ToolGivesTheDefinedExitCodeAndOneLine) {
  ASSERT_TRUE(std::filesystem::exists(PICTOPAK_TOOL_PATH)) << "build the tool first";
  for (const HostileInput& input : HostileInputs()) {
    SCOPED_TRACE(input.name);
    // The tool reads NULs as skipped characters, as the C++ interface does.
    std::string readable = input.bytes;
    std::erase(readable, '\0');
    const ToolRun encoded = RunTool("encode", input.bytes);
    if (input.packStatus == StatusMissingDigits) {
      EXPECT_EQ(encoded.exitCode, 1);
      EXPECT_TRUE(IsOneLine(encoded.err)) << encoded.err;
      EXPECT_EQ(encoded.out, "");
    } else {
      EXPECT_EQ(encoded.exitCode, 0);
      EXPECT_EQ(encoded.out, Pack(readable).text);
      EXPECT_EQ(encoded.err.empty(), input.packStatus == StatusOk) << encoded.err;
    }
    const ToolRun decoded = RunTool("decode", input.bytes);
    // The library reads a text without digits as the face of all clear
    // pixels; the tool takes it for a mistake.
    const bool no_digit =
        std::none_of(readable.begin(), readable.end(), [](char c) { return c >= '!' && c <= '~'; });
    if (input.unpackStatus == StatusOverflow || no_digit) {
      EXPECT_EQ(decoded.exitCode, 1);
      EXPECT_TRUE(IsOneLine(decoded.err)) << decoded.err;
    } else {
      EXPECT_EQ(decoded.exitCode, 0);
      EXPECT_EQ(decoded.out, Unpack(readable).text);
      EXPECT_EQ(decoded.err, "");
    }
  }
}

TEST(HostileInput, ToolRefusesMoreThanOneMiB) {
  ASSERT_TRUE(std::filesystem::exists(PICTOPAK_TOOL_PATH)) << "build the tool first";
  const std::string tooLong(MiB + 1, ' ');
  for (const char* command : {"encode", "decode", "show"}) {
    SCOPED_TRACE(command);
    const ToolRun run = RunTool(command, tooLong);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(IsOneLine(run.err)) << run.err;
  }
}

#endif  // PICTOPAK_TOOL_PATH

}  // namespace
