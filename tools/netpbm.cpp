/*
 * Reads bitmaps, greymaps and pixmaps, as text or binary, into opaque RGBA pixels. ReadNetpbm has
 * ReadHeader check the type, size and maximum sample and leave the offset at the data, then
 * compares the bytes left with the least the image can need before it allocates. SampleReader
 * moves on from that offset, by whole rows for a binary bitmap and by single samples otherwise,
 * and Scale stretches grey and colour samples to 0 to 255. Refused or broken input ends in a
 * ToolError that starts with the image's name.
 */
#include "netpbm.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "image_limits.hpp"
#include "tool_error.hpp"

namespace ppk::tool {

namespace {

constexpr int Opaque = 255;

enum class Kind { Bitmap, Greymap, Pixmap };

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Bitmap:
      return "PBM";
    case Kind::Greymap:
      return "PGM";
    case Kind::Pixmap:
      break;
  }
  return "PPM";
}

struct Header {
  Kind kind;
  bool plain;  // samples as decimal text, not bytes
  long long width;
  long long height;
  long long max_value;  // 1 for a bitmap
};

[[noreturn]] void Fail(const std::string& name, const std::string& reason) {
  throw ToolError(ExitFailure, name + ": unreadable image: " + reason);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Stops at the first byte of the next token or at the end of the data. The line break that ends a
// comment is skipped as a blank on the next pass.
void SkipBlanksAndComments(std::string_view bytes, std::size_t& at) {
  while (at < bytes.size()) {
    if (bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r') ++at;
    } else if (IsBlank(bytes[at])) {
      ++at;
    } else {
      return;
    }
  }
}

// A decimal number of the header, capped well above any size accepted so
// that it cannot overflow.
std::optional<long long> HeaderNumber(std::string_view bytes, std::size_t& at) {
  SkipBlanksAndComments(bytes, at);
  constexpr long long Cap = 1LL << 40;
  long long value = 0;
  const std::size_t start = at;
  while (at < bytes.size() && IsDigit(bytes[at])) {
    // Capping at every digit keeps the product near 10 * 2^40, well inside 64 bits, while the
    // offset still moves past the whole number.
    value = std::min(Cap, value * 10 + (bytes[at++] - '0'));
  }
  // No digit at all, as at the end of the data or before a minus sign, is no number rather than 0.
  if (at == start) return std::nullopt;
  return value;
}

Header ReadHeader(const std::string& name, std::string_view bytes, std::size_t& at) {
  // Input shorter than two bytes takes the default case and fails, so the offset 2 set below is
  // never past the end.
  const char type = bytes.size() >= 2 ? bytes[1] : '\0';
  Header header{};
  switch (type) {
    case '1':
    case '4':
      header.kind = Kind::Bitmap;
      break;
    case '2':
    case '5':
      header.kind = Kind::Greymap;
      break;
    case '3':
    case '6':
      header.kind = Kind::Pixmap;
      break;
    default:
      Fail(name, "PAM and other netpbm variants are not read");
  }
  header.plain = type <= '3';
  at = 2;
  const std::optional<long long> width = HeaderNumber(bytes, at);
  const std::optional<long long> height = HeaderNumber(bytes, at);
  // A bitmap's header has no maximum sample, so nothing is read for it and 1 stands.
  std::optional<long long> max_value = 1;
  if (header.kind != Kind::Bitmap) max_value = HeaderNumber(bytes, at);
  const std::string kind = KindName(header.kind);
  if (!width || !height || !max_value) Fail(name, "bad " + kind + " header");
  // Must come before ReadNetpbm narrows the sizes to int and multiplies them: within the limit,
  // four bytes a pixel come to at most 2^28.
  if (const auto refusal = CheckImageSize(*width, *height)) {
    throw ToolError(ExitFailure, name + ": " + *refusal);
  }
  if (*max_value < 1) Fail(name, "bad " + kind + " header: the maximum sample is 0");
  if (*max_value > 255) Fail(name, kind + " images of more than 8 bits a sample are not read");
  // One blank ends the header of a binary image; its data follows at once.
  if (!header.plain) {
    if (at >= bytes.size() || !IsBlank(bytes[at])) Fail(name, "bad " + kind + " header");
    ++at;
  }
  header.width = *width;
  header.height = *height;
  header.max_value = *max_value;
  return header;
}

// Reads the samples in order; `next` gives each as a level 0 to max_value.
class SampleReader {
 public:
  // Keeps references to the name and the header and a view of the bytes, so all three must outlive
  // the reader.
  SampleReader(const std::string& name, std::string_view bytes, std::size_t at, const Header& h)
      : name_(name), bytes_(bytes), at_(at), header_(h) {}

  int Next() {
    if (header_.plain) return Plain();
    if (at_ >= bytes_.size()) Fail(name_, std::string(KindName(header_.kind)) + " data cut short");
    // One byte is one sample, as ReadHeader refuses a maximum above 255. Binary bitmaps go through
    // BitmapRow instead.
    return static_cast<unsigned char>(bytes_[at_++]);
  }

  // A binary bitmap row: (width + 7) / 8 bytes, most significant bit first.
  const unsigned char* BitmapRow(std::size_t row_bytes) {
    // The offset is compared first so that the unsigned subtraction cannot wrap.
    if (at_ > bytes_.size() || bytes_.size() - at_ < row_bytes)
      Fail(name_, std::string(KindName(header_.kind)) + " data cut short");
    const auto* row = reinterpret_cast<const unsigned char*>(bytes_.data() + at_);
    at_ += row_bytes;
    return row;
  }

 private:
  int Plain() {
    SkipBlanksAndComments(bytes_, at_);
    if (at_ >= bytes_.size()) Fail(name_, std::string(KindName(header_.kind)) + " data cut short");
    if (header_.kind == Kind::Bitmap) {  // plain bitmaps need no blanks between digits
      const char c = bytes_[at_++];
      if (c != '0' && c != '1')
        Fail(name_, std::string("bad ") + KindName(header_.kind) + " sample");
      // One character is one sample: "1011" gives four.
      return c - '0';
    }
    std::size_t at = at_;
    const std::optional<long long> value = HeaderNumber(bytes_, at);
    if (!value) Fail(name_, std::string("bad ") + KindName(header_.kind) + " sample");
    at_ = at;
    // The cap fits an int and is still above any accepted maximum, so Scale refuses a huge sample
    // instead of seeing it wrapped to a small one.
    return static_cast<int>(std::min<long long>(*value, 1 << 20));
  }

  const std::string& name_;
  std::string_view bytes_;
  std::size_t at_;
  const Header& header_;
};

// Rounds to the nearest level by adding half the divisor: 50 of 100 gives (12750 + 50) / 100 =
// 128. The maximum is at least 1, as ReadHeader checked.
std::uint8_t Scale(const std::string& name, int sample, long long max_value) {
  if (sample > max_value) Fail(name, "sample above the maximum");
  return static_cast<std::uint8_t>((sample * 255 + max_value / 2) / max_value);
}

}  // namespace

// Takes P7 as well, so that ReadHeader can refuse it with a message of its own.
bool LooksLikeNetpbm(std::string_view bytes) {
  return bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7';
}

NetpbmImage ReadNetpbm(const std::string& name, std::string_view bytes) {
  std::size_t at = 0;
  const Header header = ReadHeader(name, bytes, at);
  const auto width = static_cast<std::size_t>(header.width);
  const auto height = static_cast<std::size_t>(header.height);
  // The data must be there before the pixels are allocated: a binary image
  // needs so many bytes, a plain one at least one character a sample.
  const std::size_t samples = header.kind == Kind::Pixmap ? 3 : 1;
  // Binary bitmap rows are padded to whole bytes: 10 pixels take 2. For plain data this is only a
  // lower bound, so the reader can still run out later.
  const std::size_t needed = header.kind == Kind::Bitmap && !header.plain
                                 ? (width + 7) / 8 * height
                                 : width * height * samples;
  if (bytes.size() - at < needed)
    Fail(name, std::string(KindName(header.kind)) + " data cut short");

  // Filling with 255 sets the alpha for good, since the loop writes only the first three bytes of
  // each pixel.
  NetpbmImage image{static_cast<int>(width), static_cast<int>(height),
                    std::vector<std::uint8_t>(width * height * 4, Opaque)};
  SampleReader reader(name, bytes, at, header);
  for (std::size_t y = 0; y < height; ++y) {
    const unsigned char* bits =
        header.kind == Kind::Bitmap && !header.plain ? reader.BitmapRow((width + 7) / 8) : nullptr;
    for (std::size_t x = 0; x < width; ++x) {
      std::uint8_t* pixel = &image.rgba[(y * width + x) * 4];
      if (header.kind == Kind::Bitmap) {
        // A set bit is black. Pixel 10 is in byte 1, shifted down by 7 - 2 = 5.
        const bool black = bits ? (bits[x / 8] >> (7 - x % 8)) & 1 : reader.Next() == 1;
        std::fill_n(pixel, 3, black ? 0 : 255);
      } else if (header.kind == Kind::Greymap) {
        std::fill_n(pixel, 3, Scale(name, reader.Next(), header.max_value));
      } else {
        for (int channel = 0; channel < 3; ++channel) {
          pixel[channel] = Scale(name, reader.Next(), header.max_value);
        }
      }
    }
  }
  // Bytes after the last sample are ignored.
  return image;
}

}  // namespace ppk::tool
