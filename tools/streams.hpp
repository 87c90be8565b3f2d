// Reading the tool's input and writing its output: a file or the standard
// streams, with a cap on how much is read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ppk::tool {

inline constexpr std::size_t TextInputLimit = std::size_t{1} << 20;    // 1 MiB
inline constexpr std::size_t ImageInputLimit = std::size_t{32} << 20;  // 32 MiB

// Whether a path argument names a standard stream: empty or "-".
bool IsStandardStream(std::string_view path);

struct Input {
  std::string name;  // for messages: the path, or "standard input"
  std::string bytes;
};

// Reads all of a file, or standard input, failing with ExitFailure when it
// cannot be read or holds more than `limit` bytes (`limit_text` names the
// limit in the message).
Input ReadInput(const std::string& path, std::size_t limit, std::string_view limit_text);

// Writes bytes to a file, or to standard output.
void WriteOutput(const std::string& path, std::string_view bytes);

}  // namespace ppk::tool
