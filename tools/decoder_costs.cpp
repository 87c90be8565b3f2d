/*
 * Judges from the headers alone, without decoding a pixel, whether a JPEG or PNG would take too
 * much memory or too many passes to decode. Each check returns the words of a refusal, or nothing
 * when it has no objection. Nothing is also the answer for bytes that are not of its format or end
 * too soon, so it does not mean that the image is valid. The JPEG check walks the file from marker
 * to marker, passing progressive frame headers to the coefficient count and skipping the data
 * after each scan header. The PNG check reads fixed offsets in the first chunk.
 */
#include "decoder_costs.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "image_limits.hpp"

namespace ppk::tool {

namespace {

constexpr unsigned char Marker = 0xFF;
constexpr unsigned char StartOfImage = 0xD8;
constexpr unsigned char EndOfImage = 0xD9;
constexpr unsigned char StartOfScan = 0xDA;
constexpr unsigned char ProgressiveHuffman = 0xC2;
constexpr unsigned char ProgressiveArithmetic = 0xCA;
// A block is 8 by 8, so 64 coefficients, held at two bytes each.
constexpr int CoefficientBytesPerBlock = 64 * 2;

// char may be signed, and 0xFF would then turn into a huge unsigned number without the cast. The
// index is not checked; callers compare sizes first.
unsigned Byte(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

// The bytes 0x01 0x2C give 300.
unsigned BigEndian16(std::string_view bytes, std::size_t at) {
  return Byte(bytes, at) << 8 | Byte(bytes, at + 1);
}

std::uint32_t BigEndian32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(BigEndian16(bytes, at)) << 16 | BigEndian16(bytes, at + 2);
}

// Whether a marker stands alone, without a length: TEM, RST0-7, SOI, EOI.
bool StandsAlone(unsigned marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9); }

// Frame headers share the range C0 to CF with three other markers: C4 (Huffman tables), C8
// (reserved) and CC (arithmetic coding conditioning).
bool IsStartOfFrame(unsigned marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The bytes of every component's coefficients: ceil(width * h / (8 * hmax))
// by ceil(height * v / (8 * vmax)) blocks each.
long long CoefficientBytes(std::string_view frame) {
  // `frame` starts after the segment's length: one byte of precision, two each of height and
  // width, the component count at 5, then three bytes per component with the sampling factors in
  // the second, hence 7 + 3 * c. A header too short for its own count yields 0.
  if (frame.size() < 6) return 0;
  const long long height = BigEndian16(frame, 1);
  const long long width = BigEndian16(frame, 3);
  const unsigned components = Byte(frame, 5);
  if (frame.size() < 6 + 3 * static_cast<std::size_t>(components)) return 0;
  // Starting from 1 keeps the divisors below from being zero when the header gives factors of 0.
  unsigned h_max = 1;
  unsigned v_max = 1;
  for (unsigned c = 0; c < components; ++c) {
    h_max = std::max(h_max, Byte(frame, 7 + 3 * c) >> 4);
    v_max = std::max(v_max, Byte(frame, 7 + 3 * c) & 0xF);
  }
  long long total = 0;
  for (unsigned c = 0; c < components; ++c) {
    const long long h = std::max(1u, Byte(frame, 7 + 3 * c) >> 4);
    const long long v = std::max(1u, Byte(frame, 7 + 3 * c) & 0xF);
    // Adding the divisor less one rounds up. For 1000 x 1000 with factors 2x2, 1x1 and 1x1, the
    // first component has (2000 + 15) / 16 = 125 columns and as many rows, the others (1000 + 15)
    // / 16 = 63 each way. That is 15625 + 2 * 3969 = 23563 blocks, or 3016064 bytes.
    const long long columns = (width * h + 8 * h_max - 1) / (8 * h_max);
    const long long rows = (height * v + 8 * v_max - 1) / (8 * v_max);
    total += columns * rows * CoefficientBytesPerBlock;
  }
  return total;
}

// Past the entropy-coded data of a scan: to the next marker that is neither
// a stuffed zero nor a restart.
std::size_t SkipEntropyData(std::string_view bytes, std::size_t at) {
  while (at + 1 < bytes.size()) {
    if (Byte(bytes, at) == Marker) {
      const unsigned next = Byte(bytes, at + 1);
      if (next != 0 && next != Marker && !(next >= 0xD0 && next <= 0xD7)) return at;
    }
    // Steps one byte even after FF FF, since the second FF may itself begin a marker. The position
    // returned is that of the FF, where the caller's loop expects it.
    ++at;
  }
  return bytes.size();
}

}  // namespace

std::optional<std::string> CheckJpegCost(std::string_view bytes) {
  if (bytes.size() < 4 || Byte(bytes, 0) != Marker || Byte(bytes, 1) != StartOfImage) {
    return std::nullopt;
  }
  int scans = 0;
  std::size_t at = 2;
  while (at + 1 < bytes.size()) {
    if (Byte(bytes, at) != Marker) {  // garbage between segments, which decoders skip
      ++at;
      continue;
    }
    const unsigned marker = Byte(bytes, at + 1);
    if (marker == Marker) {  // fill byte
      ++at;
      continue;
    }
    // Past the marker, to its length if it has one.
    at += 2;
    if (marker == EndOfImage) break;
    if (StandsAlone(marker)) continue;
    if (at + 2 > bytes.size()) break;
    const unsigned length = BigEndian16(bytes, at);
    // The length counts its own two bytes. A smaller one is malformed, and length - 2 would wrap
    // around to a huge number.
    if (length < 2) break;
    // substr cuts a truncated segment short at the end of the bytes. `at` may then pass the end,
    // which stops the loop.
    const std::string_view segment = bytes.substr(at + 2, length - 2);
    at += length;
    // Progressive scans each add to the coefficients of the whole picture, so a decoder has to
    // hold them all until the last. Frames of other kinds are not charged for here.
    if (marker == ProgressiveHuffman || marker == ProgressiveArithmetic) {
      if (auto refusal = CheckWholeImageBytes(CoefficientBytes(segment), "progressive JPEG")) {
        return refusal;
      }
    } else if (IsStartOfFrame(marker)) {
      continue;
    } else if (marker == StartOfScan) {
      // Exactly MaxJpegScans scans are accepted; the next one is refused.
      if (++scans > MaxJpegScans) {
        return "JPEG has more than " + std::to_string(MaxJpegScans) + " scans";
      }
      // The data after a scan header has no length of its own, so its end has to be searched for.
      at = SkipEntropyData(bytes, at);
    }
  }
  return std::nullopt;
}

std::optional<std::string> CheckPngCost(std::string_view bytes) {
  // The signature, then IHDR: length, "IHDR", width, height, bit depth,
  // colour type, compression, filter, interlace.
  constexpr std::size_t IhdrData = 16;
  // The chunk's data begins at 16, after 8 bytes of signature, 4 of length and 4 of type, and is
  // 13 bytes long. With 29 bytes present, every read below is in range.
  if (bytes.size() < IhdrData + 13 || bytes.substr(0, 8) != "\x89PNG\r\n\x1a\n" ||
      bytes.substr(12, 4) != "IHDR") {
    return std::nullopt;
  }
  const long long width = BigEndian32(bytes, IhdrData);
  const long long height = BigEndian32(bytes, IhdrData + 4);
  // Has to come before the product at the end: each side can be close to 2^32, and without a bound
  // the product could overflow a long long.
  if (auto refusal = CheckImageSize(width, height)) return refusal;
  const unsigned depth = Byte(bytes, IhdrData + 8);
  const unsigned colour = Byte(bytes, IhdrData + 9);
  const bool interlaced = Byte(bytes, IhdrData + 12) != 0;
  // Rows that are not interlaced can be decoded one after another, but interlaced passes are
  // spread over the whole picture, which must be held at once.
  if (!interlaced) return std::nullopt;
  // Decoded to 8 or 16 bits a sample, grey or RGB, with or without alpha.
  const long long samples = colour == 0 ? 1 : colour == 4 ? 2 : colour == 2 ? 3 : 4;
  // Depths below 8 are counted as a full byte, and palette images above as four samples, the most
  // they can expand to. At 1000 x 1000, RGBA with 16 bits comes to 1000 * 1000 * 4 * 2 = 8000000
  // bytes.
  const long long sample_bytes = depth == 16 ? 2 : 1;
  return CheckWholeImageBytes(width * height * samples * sample_bytes, "interlaced PNG");
}

}  // namespace ppk::tool
