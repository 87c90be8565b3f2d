#include "invariants.hpp"

#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "big_ops.hpp"
#include "bignum/big_number.hpp"
#include "core/failure.hpp"
#include "pictopak.h"
#include "symbols/models.hpp"

namespace ppk::fuzz {

namespace {

constexpr int FaceDigits = 576;
constexpr int FaceRows = 48;
constexpr int GroupsPerRow = 3;
constexpr int DigitsPerGroup = 4;
constexpr std::size_t FaceTextLength = 1056;
constexpr int BigCells = 576;
constexpr std::size_t FirstLineDigits = 71;
constexpr std::size_t LaterLineDigits = 78;
constexpr char HexAlphabet[] = "0123456789ABCDEF";

// ---- Buffers and texts -----------------------------------------------------

// A heap copy of the input with a NUL after it, max(n + 1, room) bytes long
// and not one more, so that AddressSanitizer sees any access past the end.
std::vector<char> BufferFor(std::span<const std::uint8_t> input, std::size_t room) {
  std::vector<char> buf(std::max(input.size() + 1, room), '\0');
  std::copy(input.begin(), input.end(), buf.begin());
  return buf;
}

// The text up to the first NUL of the buffer, or nothing if there is none.
std::optional<std::string> TextIn(const std::vector<char>& buf) {
  const void* nul = std::memchr(buf.data(), '\0', buf.size());
  if (nul == nullptr) {
    return std::nullopt;
  }
  return std::string(buf.data(), static_cast<const char*>(nul));
}

bool IsPackedDigit(char c) {
  const int k = static_cast<unsigned char>(c);
  return k >= 33 && k <= 126;
}

std::string PackedDigits(std::string_view text) {
  std::string digits;
  std::copy_if(text.begin(), text.end(), std::back_inserter(digits), IsPackedDigit);
  return digits;
}

// ---- Exact numbers -----------------------------------------------------------

const mpz_class& Capacity() {  // 256^576, the first number BigNumber cannot hold
  static const mpz_class capacity = mpz_class(1) << (8 * BigCells);
  return capacity;
}

int CellCount(const mpz_class& n) {
  return n == 0 ? 0 : static_cast<int>((mpz_sizeinbase(n.get_mpz_t(), 2) + 7) / 8);
}

mpz_class ValueOfDigits(std::string_view digits) {
  mpz_class n = 0;
  for (const char c : digits) {
    n = n * 94 + (static_cast<unsigned char>(c) - 33);
  }
  return n;
}

// The base-94 digit characters of n, most significant first.
std::string Base94Digits(mpz_class n) {
  std::string digits;
  while (n != 0) {
    const unsigned long r = mpz_fdiv_q_ui(n.get_mpz_t(), n.get_mpz_t(), 94);
    digits += static_cast<char>(33 + r);
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// Whether a text's number needs more than 576 base-256 digits. Each digit
// read turns N into 94N + d, so the number only grows while it is read, and
// the reader overflows exactly when the whole text's number does not fit.
// 94^703 < 256^576 < 94^704 decides all but texts of 704 significant digits.
bool Overflows(std::string_view text) {
  const std::string digits = PackedDigits(text);
  const std::size_t first = digits.find_first_not_of('!');
  const std::size_t significant = first == std::string::npos ? 0 : digits.size() - first;
  if (significant != 704) {
    return significant > 704;
  }
  return ValueOfDigits(std::string_view(digits).substr(first)) >= Capacity();
}

// ---- Face text ---------------------------------------------------------------

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// What a lenient reader of face text accepts: hexadecimal digits count, an
// "x" or "X" drops a zero digit just before it, everything else is skipped,
// and a digit after the 576th ends the scan with the excess warning.
struct FaceReading {
  std::array<std::uint8_t, FaceDigits> digits{};
  int count = 0;
  bool excess = false;
};

FaceReading ReadFaceText(std::string_view text) {
  FaceReading reading;
  for (const char c : text) {
    if (const int value = HexValue(c); value >= 0) {
      if (reading.count == FaceDigits) {
        reading.excess = true;
        break;
      }
      reading.digits[static_cast<std::size_t>(reading.count++)] = static_cast<std::uint8_t>(value);
    } else if ((c == 'x' || c == 'X') && reading.count > 0 &&
               reading.digits[static_cast<std::size_t>(reading.count - 1)] == 0) {
      --reading.count;
    }
  }
  return reading;
}

std::string CanonicalFaceText(const std::array<std::uint8_t, FaceDigits>& digits) {
  std::string text;
  text.reserve(FaceTextLength);
  auto digit = digits.begin();
  for (int row = 0; row < FaceRows; ++row) {
    for (int group = 0; group < GroupsPerRow; ++group) {
      text += "0x";
      for (int i = 0; i < DigitsPerGroup; ++i) {
        text += HexAlphabet[*digit++];
      }
      text += ',';
    }
    text += '\n';
  }
  return text;
}

// Canonical text is the one text that reads to its digits and is rendered
// from them again unchanged.
bool IsCanonicalFaceText(std::string_view text) {
  const FaceReading reading = ReadFaceText(text);
  return text.size() == FaceTextLength && reading.count == FaceDigits && !reading.excess &&
         CanonicalFaceText(reading.digits) == text;
}

// ---- Packed text -------------------------------------------------------------

Finding PackedLayoutFinding(std::string_view text) {
  const std::string digits = PackedDigits(text);
  if (!digits.empty() && digits.front() == '!') {
    return "packed text starts with a zero digit";
  }
  if (text != PackedLayout(digits)) {
    return "packed text of " + std::to_string(digits.size()) + " digits is not in the line layout";
  }
  return std::nullopt;
}

Finding PackedFaceFinding(std::string_view text) {
  if (const std::size_t digits = PackedDigits(text).size(); digits > MostPackedDigits) {
    return "a face packed to " + std::to_string(digits) + " digits";
  }
  if (text.size() + 1 > PackRoom) {
    return "a face packed to " + std::to_string(text.size() + 1) + " bytes";
  }
  return PackedLayoutFinding(text);
}

std::string StatusText(std::int32_t status) { return "status " + std::to_string(status); }

struct Outcome {
  std::int32_t status;
  std::optional<std::string> text;  // the buffer up to its first NUL
};

Outcome Unpack(std::string_view packed) {
  std::vector<char> buf = BufferFor(Bytes(packed), UnpackRoom);
  const std::int32_t status = unpictopak(buf.data());
  return {status, TextIn(buf)};
}

Outcome Pack(std::string_view face) {
  std::vector<char> buf = BufferFor(Bytes(face), PackRoom);
  const std::int32_t status = pictopak(buf.data());
  return {status, TextIn(buf)};
}

// Packs a canonical face text, checks the packed text, and unpacks it again.
Finding RoundTripFinding(const std::string& face) {
  const Outcome packed = Pack(face);
  if (packed.status != StatusOk || !packed.text) {
    return "packing a canonical face gave " + StatusText(packed.status);
  }
  if (Finding finding = PackedFaceFinding(*packed.text)) {
    return finding;
  }
  const Outcome unpacked = Unpack(*packed.text);
  if (unpacked.status != StatusOk || unpacked.text != face) {
    return "a face did not come back from its packed text (" + StatusText(unpacked.status) + ")";
  }
  return std::nullopt;
}

// ---- The big-number model ----------------------------------------------------

// The exact value BigNumber must hold. Each operation follows the library's
// rules for its operand and returns false when the library must raise
// StatusOverflow; the value is then no longer defined.
class ModelNumber {
 public:
  const mpz_class& Value() const { return n_; }
  void Clear() { n_ = 0; }

  bool Add(std::uint16_t value) {
    n_ += value & 0xFFu;
    return n_ < Capacity();
  }

  bool Mul(std::uint16_t value) {
    const unsigned m = value & 0xFFu;
    if (m == 1 || n_ == 0) {
      return true;
    }
    if (m == 0) {
      // The move by one cell fails from 575 cells on, although 576 would fit.
      if (CellCount(n_) >= BigCells - 1) {
        return false;
      }
      n_ <<= 8;
      return true;
    }
    n_ *= m;
    return n_ < Capacity();
  }

  std::uint16_t Div(std::uint16_t divisor) {
    const unsigned d = (divisor & 0xFFu) == 0 ? 256u : divisor & 0xFFu;
    if (d == 1 || n_ == 0) {
      return 0;
    }
    return static_cast<std::uint16_t>(mpz_fdiv_q_ui(n_.get_mpz_t(), n_.get_mpz_t(), d));
  }

  bool Read(std::string_view text) {
    for (const char c : text) {
      if (IsPackedDigit(c) && !(Mul(94) && Add(static_cast<std::uint16_t>(c - 33)))) {
        return false;
      }
    }
    return true;
  }

  bool Push(const Probability& symbol) {
    const std::uint16_t remainder = Div(symbol.range);
    return Mul(0) && Add(static_cast<std::uint16_t>(remainder + symbol.offset));
  }

  // The index of the decoded symbol, or -1 if no record owns the digit.
  int Pop(std::span<const Probability> group) {
    const std::uint16_t digit = Div(0);
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (group[i].offset <= digit && digit < group[i].offset + group[i].range) {
        Mul(group[i].range);
        Add(static_cast<std::uint16_t>(digit - group[i].offset));
        return static_cast<int>(i);
      }
    }
    return -1;
  }

 private:
  mpz_class n_ = 0;
};

Finding NumberFinding(const ModelNumber& model) {
  const core::BigNumberState& big = core::BigNumber;
  const int cells = CellCount(model.Value());
  if (big.wordCount != cells) {
    return "wordCount " + std::to_string(big.wordCount) + ", expected " + std::to_string(cells);
  }
  std::array<std::uint8_t, BigCells> expected{};
  mpz_export(expected.data(), nullptr, -1, 1, 0, 0, model.Value().get_mpz_t());
  for (int k = 0; k < cells; ++k) {
    if (big.words[static_cast<std::size_t>(k)] != expected[static_cast<std::size_t>(k)]) {
      return "cell " + std::to_string(k) + " holds " +
             std::to_string(big.words[static_cast<std::size_t>(k)]) + ", expected " +
             std::to_string(expected[static_cast<std::size_t>(k)]);
    }
  }
  return std::nullopt;
}

// A direct call that fails returns normally and leaves StatusOverflow in the
// process-wide status; it must do so exactly when the model overflows.
Finding OverflowFinding(bool fits) {
  const bool raised = core::Outcome == StatusOverflow;
  core::Outcome = StatusOk;
  if (raised == !fits) {
    return std::nullopt;
  }
  return raised ? "StatusOverflow for a result that fits" : "no StatusOverflow past the capacity";
}

// Reads the operation byte code; bytes past the end read as 0.
class OpReader {
 public:
  explicit OpReader(std::span<const std::uint8_t> code) : code_(code) {}
  bool AtEnd() const { return next_ >= code_.size(); }
  std::uint8_t Byte() { return AtEnd() ? 0 : code_[next_++]; }
  std::uint16_t Word() {
    const std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | Byte() << 8);
  }
  std::string Text(std::size_t length) {
    const std::size_t n = std::min(length, code_.size() - std::min(next_, code_.size()));
    std::string text(reinterpret_cast<const char*>(code_.data() + next_), n);
    next_ += n;
    return text;
  }

 private:
  std::span<const std::uint8_t> code_;
  std::size_t next_ = 0;
};

const Probability& PushRecord(std::uint8_t n) {
  const std::size_t i = n % (core::LevelModel.size() + core::GreyModel.size());
  return i < core::LevelModel.size() ? core::LevelModel[i]
                                     : core::GreyModel[i - core::LevelModel.size()];
}

std::span<const Probability> PopGroup(std::uint8_t n) {
  const int g = n % (core::Levels + 1);
  if (g == core::Levels) {
    return core::GreyModel;
  }
  return std::span(core::LevelModel)
      .subspan(static_cast<std::size_t>(g * core::KindsPerLevel), core::KindsPerLevel);
}

// BigRead of the text up to its first NUL, from a buffer of exactly its size.
void ReadIntoBigNumber(std::string_view text, ModelNumber& model, bool& fits) {
  const std::string read(text.substr(0, text.find('\0')));
  fits = model.Read(read);
  std::vector<char> buf = BufferFor(Bytes(read), 0);
  BigRead(buf.data());
}

// Runs one operation on the library and the model. Returns a finding, or
// sets fits to false when the library must have failed.
Finding RunBigOp(OpReader& code, ModelNumber& model, bool& fits) {
  fits = true;
  switch (static_cast<BigOp>(code.Byte() % OpCount)) {
    case BigOp::Clear:
      BigClear();
      model.Clear();
      return std::nullopt;
    case BigOp::Add: {
      const std::uint16_t value = code.Word();
      fits = model.Add(value);
      BigAdd(value);
      return std::nullopt;
    }
    case BigOp::Mul: {
      const std::uint16_t value = code.Word();
      fits = model.Mul(value);
      BigMul(value);
      return std::nullopt;
    }
    case BigOp::Div: {
      const std::uint16_t divisor = code.Word();
      std::uint16_t remainder = 0xFFFF;
      BigDiv(divisor, &remainder);
      const std::uint16_t expected = model.Div(divisor);
      if (remainder != expected) {
        return "BigDiv(" + std::to_string(divisor) + ") left remainder " +
               std::to_string(remainder) + ", expected " + std::to_string(expected);
      }
      return std::nullopt;
    }
    case BigOp::MulRepeated: {
      const std::uint16_t value = code.Word();
      const int times = code.Byte() + 1;
      for (int i = 0; i < times && fits; ++i) {
        fits = model.Mul(value);
        BigMul(value);
        // The caller checks the status of the last multiplication.
        if (Finding finding = fits ? OverflowFinding(true) : std::nullopt) {
          return finding;
        }
      }
      return std::nullopt;
    }
    case BigOp::Read:
      ReadIntoBigNumber(code.Text(code.Byte()), model, fits);
      return std::nullopt;
    case BigOp::ReadTildes:
      ReadIntoBigNumber(std::string(code.Word() % MaxTildes, '~'), model, fits);
      return std::nullopt;
    case BigOp::Write: {
      const std::string expected = PackedLayout(Base94Digits(model.Value()));
      std::vector<char> buf(expected.size() + 1, '\x7f');
      BigWrite(buf.data());
      model.Clear();
      if (std::string_view(buf.data(), buf.size()) !=
          std::string_view(expected.c_str(), buf.size())) {
        return "BigWrite gave another text than the number's " + std::to_string(expected.size()) +
               " characters";
      }
      return std::nullopt;
    }
    case BigOp::Push: {
      const Probability& symbol = PushRecord(code.Byte());
      fits = model.Push(symbol);
      BigPush(&symbol);
      return std::nullopt;
    }
    case BigOp::Pop: {
      const std::span<const Probability> group = PopGroup(code.Byte());
      const int expected = model.Pop(group);
      const std::int32_t index = BigPop(group.data());
      if (index != expected) {
        return "BigPop gave symbol " + std::to_string(index) + ", expected " +
               std::to_string(expected);
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string PackedLayout(std::string_view digits) {
  std::string text = " ";
  std::size_t line = FirstLineDigits;
  do {
    const std::string_view part = digits.substr(0, line);
    text.append(part);
    text += '\n';
    digits.remove_prefix(part.size());
    if (!digits.empty()) {
      text += ' ';
    }
    line = LaterLineDigits;
  } while (!digits.empty());
  return text;
}

Finding CheckUnpack(std::span<const std::uint8_t> input) {
  std::vector<char> buf = BufferFor(input, UnpackRoom);
  const std::vector<char> given = buf;
  const std::string packed(buf.data());
  const bool overflows = Overflows(packed);

  const std::int32_t status = unpictopak(buf.data());
  if (status != StatusOk && status != StatusOverflow) {
    return "unpictopak returned " + StatusText(status);
  }
  if ((status == StatusOverflow) != overflows) {
    return overflows ? "a number past 576 base-256 digits was not reported"
                     : "StatusOverflow for a number that fits";
  }
  if (status == StatusOverflow) {
    return buf == given ? std::nullopt : Finding("StatusOverflow, but the buffer changed");
  }
  const std::optional<std::string> face = TextIn(buf);
  if (!face || !IsCanonicalFaceText(*face)) {
    return "unpictopak did not write canonical face text";
  }
  if (Finding finding = RoundTripFinding(*face)) {
    return finding;
  }
  // Nothing an earlier call left behind may change the result.
  const Outcome again = Unpack(packed);
  if (again.status != StatusOk || again.text != face) {
    return "the same packed text unpacked to another face the second time";
  }
  return std::nullopt;
}

Finding CheckPack(std::span<const std::uint8_t> input) {
  std::vector<char> buf = BufferFor(input, PackRoom);
  const std::string text(buf.data());
  const FaceReading reading = ReadFaceText(text);
  const std::int32_t expected = reading.count < FaceDigits ? StatusMissingDigits
                                : reading.excess           ? StatusExcessDigits
                                                           : StatusOk;

  const std::int32_t status = pictopak(buf.data());
  if (status != expected) {
    return "pictopak returned " + StatusText(status) + ", expected " + StatusText(expected);
  }
  if (status == StatusMissingDigits) {
    const bool kept = std::equal(reading.digits.begin(), reading.digits.begin() + reading.count,
                                 buf.begin(), [](std::uint8_t d, char c) { return c == d; });
    return kept ? std::nullopt : Finding("the buffer does not hold the accepted digit values");
  }
  const std::optional<std::string> packed = TextIn(buf);
  if (!packed) {
    return "the packed text has no NUL";
  }
  if (Finding finding = PackedFaceFinding(*packed)) {
    return finding;
  }
  const std::string face = CanonicalFaceText(reading.digits);
  const Outcome unpacked = Unpack(*packed);
  if (unpacked.status != StatusOk || unpacked.text != face) {
    return "the packed text does not unpack to the face that was read";
  }
  if (text != face && Pack(face).text != packed) {
    return "the canonical text of the same face packs differently";
  }
  return std::nullopt;
}

Finding CheckBigOps(std::span<const std::uint8_t> input) {
  OpReader code(input);
  ModelNumber model;
  BigClear();
  core::Outcome = StatusOk;
  for (int step = 0; !code.AtEnd(); ++step) {
    bool fits = true;
    Finding finding = RunBigOp(code, model, fits);
    if (!finding) {
      finding = OverflowFinding(fits);
    }
    if (!fits) {
      // The number is undefined after an overflow until it is cleared.
      BigClear();
      model.Clear();
    } else if (!finding) {
      finding = NumberFinding(model);
    }
    if (finding) {
      return "operation " + std::to_string(step) + ": " + *finding;
    }
  }
  return std::nullopt;
}

}  // namespace ppk::fuzz
