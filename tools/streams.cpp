#include "streams.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tool_error.hpp"

namespace ppk::tool {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string SystemReason() { return std::strerror(errno); }

// Reads until end of file or until one byte past the limit, whichever comes
// first, so that an endless stream is cut off too.
std::string ReadCapped(std::FILE* file, const std::string& name, std::size_t limit) {
  std::string bytes;
  char chunk[65536];
  while (bytes.size() <= limit) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    bytes.append(chunk, got);
    if (got < sizeof chunk) break;
  }
  if (std::ferror(file))
    throw ToolError(ExitFailure, "cannot read " + name + ": " + SystemReason());
  return bytes;
}

}  // namespace

bool IsStandardStream(std::string_view path) { return path.empty() || path == "-"; }

Input ReadInput(const std::string& path, std::size_t limit, std::string_view limit_text) {
  Input input;
  if (IsStandardStream(path)) {
    input.name = "standard input";
    input.bytes = ReadCapped(stdin, input.name, limit);
  } else {
    input.name = path;
    const FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) throw ToolError(ExitFailure, "cannot open " + path + ": " + SystemReason());
    input.bytes = ReadCapped(file.get(), input.name, limit);
  }
  if (input.bytes.size() > limit) {
    throw ToolError(ExitFailure, input.name + ": input larger than " + std::string(limit_text));
  }
  return input;
}

void WriteOutput(const std::string& path, std::string_view bytes) {
  if (IsStandardStream(path)) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
      throw ToolError(ExitFailure, "cannot write standard output: " + SystemReason());
    }
    return;
  }
  FilePtr file(std::fopen(path.c_str(), "wb"));
  if (!file) throw ToolError(ExitFailure, "cannot create " + path + ": " + SystemReason());
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  if (std::fclose(file.release()) != 0 || !written) {
    throw ToolError(ExitFailure, "cannot write " + path + ": " + SystemReason());
  }
}

}  // namespace ppk::tool
