// Reading the tool's input and writing its output: a file or the standard
// streams, with a cap on how much is read, and files replaced whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ppk::tool {

inline constexpr std::size_t TextInputLimit = std::size_t{1} << 20;    // 1 MiB
inline constexpr std::size_t ImageInputLimit = std::size_t{32} << 20;  // 32 MiB

// Whether a path argument names a standard stream: empty or "-".
bool IsStandardStream(std::string_view path);

// "standard input" or "standard output" for a standard stream, else the path.
std::string InputName(std::string_view path);
std::string OutputName(std::string_view path);

struct Input {
  std::string name;  // for messages: the path, or "standard input"
  std::string bytes;
};

// Reads all of a file, or standard input, failing with ExitFailure when it
// cannot be read or holds more than `limit` bytes (`limit_text` names the
// limit in the message).
Input ReadInput(const std::string& path, std::size_t limit, std::string_view limit_text);

// Writes bytes to standard output, or to a file. A regular file is written
// whole or not at all: into a new file beside it that then takes its name,
// so that a failed write (a full disk, the file size limit) leaves an
// earlier file of that name as it was and no part of the new one. Devices
// and pipes named as the output are written directly.
void WriteOutput(const std::string& path, std::string_view bytes);

// Fails with ExitBadUsage when `path` is standard output and that is a
// terminal: `what` names the binary data that would be written there.
void RefuseBinaryOnTerminal(const std::string& path, std::string_view what);

// Whether standard output is a terminal.
bool StandardOutputIsTerminal();

}  // namespace ppk::tool
