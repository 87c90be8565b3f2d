// What must hold for any input to the library, however hostile: the checks
// that the fuzz targets run on every input, and that the unit tests replay
// on the seed corpus and on every input a fuzzer ever found.
//
// Each check feeds its input to the library through the C interface, in a
// heap buffer sized exactly to what the interface requires, so that a read
// or write past the end faults under AddressSanitizer. It returns nothing
// when every invariant held, or a one-line description of the first one
// that broke.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ppk::fuzz {

using Finding = std::optional<std::string>;

// The smallest buffers the two entry points may be given.
inline constexpr std::size_t PackRoom = 625;
inline constexpr std::size_t UnpackRoom = 1057;
inline constexpr std::size_t MostPackedDigits = 608;

// Unpacks the bytes (up to their first NUL, as the library reads them). The
// status must be StatusOverflow exactly when the digits' number needs more
// than 576 base-256 digits, and the buffer is then unchanged. Otherwise the
// result is canonical face text, which packs and unpacks to itself, and the
// same bytes unpack to the same face a second time.
Finding CheckUnpack(std::span<const std::uint8_t> input);

// Packs the bytes. The status, and on StatusMissingDigits the digit values
// left at the front of the buffer, must be those a reference reader of the
// face-text rules predicts. On success the packed text has the exact line
// layout and at most 608 digits, unpacks to the face the reference reader
// saw, and equals the packed text of that face's canonical text.
Finding CheckPack(std::span<const std::uint8_t> input);

// Decodes the bytes as a sequence of big-number and symbol-coding operations
// (see big_ops.hpp), runs them through the C interface and compares the
// number after every operation with an exact arbitrary-precision model; a
// call must leave StatusOverflow in the process-wide status exactly when the
// model overflows.
Finding CheckBigOps(std::span<const std::uint8_t> input);

// The layout BigWrite gives the digits: a blank, up to 71 digits, then lines
// of a blank and up to 78 digits, each line ending in a newline.
std::string PackedLayout(std::string_view digits);

inline std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace ppk::fuzz
