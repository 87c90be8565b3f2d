/*
 * Loads a whole input into memory and writes a whole output, turning system failures into
 * ToolErrors. ReadInput gets its bytes from ReadCapped, which stops once past the limit, and then
 * rejects the excess. WriteOutput picks one of three ways: standard output, an existing device or
 * pipe written in place, or a temporary file renamed over the target. The messages are built from
 * errno, so the helpers put back the errno of the failed step after their cleanup calls.
 */
#include "streams.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tool_error.hpp"

namespace ppk::tool {

namespace {

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Must run before another call can change errno.
std::string SystemReason() { return std::strerror(errno); }

// Reads until end of file or until one byte past the limit, whichever comes
// first, so that an endless stream is cut off too.
std::string ReadCapped(std::FILE* file, const std::string& name, std::size_t limit) {
  std::string bytes;
  char chunk[65536];
  while (bytes.size() <= limit) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    bytes.append(chunk, got);
    // fread returns less than it was asked for only at end of file or on an error; ferror below
    // tells the two apart.
    if (got < sizeof chunk) break;
  }
  if (std::ferror(file)) {
    throw ToolError(ExitFailure, "cannot read " + name + ": " + SystemReason());
  }
  return bytes;
}

// Writes all of `bytes` to a file descriptor; false with errno set if not.
bool WriteAll(int fd, std::string_view bytes) {
  // A write may take only part of the bytes: if 10 of 25 are taken, the next round starts at the
  // eleventh. An interrupted call is simply repeated.
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

[[noreturn]] void CannotWrite(const std::string& path) {
  throw ToolError(ExitFailure, "cannot write " + path + ": " + SystemReason());
}

void WriteInPlace(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) throw ToolError(ExitFailure, "cannot open " + path + ": " + SystemReason());
  const bool written = WriteAll(fd, bytes);
  // close may overwrite errno, so the reason for a failed write is kept first. If only close
  // failed, its own errno is reported.
  const int saved = errno;
  if (::close(fd) != 0 || !written) {
    if (!written) errno = saved;
    CannotWrite(path);
  }
}

// The permissions a new file gets: those of the file it replaces, or what
// the umask leaves of read and write for all.
mode_t NewFileMode(const struct stat* replaced) {
  // The mask keeps the permission, set-id and sticky bits and drops the file type bits that
  // st_mode also holds.
  if (replaced) return replaced->st_mode & 07777;
  // umask can be read only by setting it, so it is set to 0 and at once put back. A mask of 022
  // gives 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Writes `path` through a new file beside it; `shown` names it in messages.
void ReplaceWhole(const std::string& path, const std::string& shown, std::string_view bytes,
                  const struct stat* replaced) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // The temporary file shares the target's directory because rename cannot cross file systems. For
  // "out/face.txt" the template is "out/.face.txt.XXXXXX", whose last six characters mkstemp fills
  // in.
  std::string temp = dir + "." + base + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw ToolError(ExitFailure, "cannot create " + shown + ": " + SystemReason());
  // mkstemp creates the file for its owner only, hence fchmod. The fsync comes before the rename,
  // so that the name does not pass to data still unwritten on disk.
  const bool done =
      ::fchmod(fd, NewFileMode(replaced)) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  const int saved = errno;
  // close comes first in the condition, so the descriptor is closed on every path, and rename runs
  // only if all before it succeeded. On failure the old file still has its name.
  if (::close(fd) != 0 || !done || ::rename(temp.c_str(), path.c_str()) != 0) {
    if (!done) errno = saved;
    const int reason = errno;
    ::unlink(temp.c_str());
    errno = reason;
    CannotWrite(shown);
  }
}

}  // namespace

bool IsStandardStream(std::string_view path) { return path.empty() || path == "-"; }

std::string InputName(std::string_view path) {
  return IsStandardStream(path) ? "standard input" : std::string(path);
}

std::string OutputName(std::string_view path) {
  return IsStandardStream(path) ? "standard output" : std::string(path);
}

Input ReadInput(const std::string& path, std::size_t limit, std::string_view limit_text) {
  Input input;
  input.name = InputName(path);
  if (IsStandardStream(path)) {
    input.bytes = ReadCapped(stdin, input.name, limit);
  } else {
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
    // stdout is buffered, so a full disk may show only at the flush.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
      throw ToolError(ExitFailure, "cannot write standard output: " + SystemReason());
    }
    return;
  }
  // A link is followed, so that the file it names is replaced, not the link.
  char resolved[PATH_MAX];
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    // Only a missing file is acceptable here; other failures, such as a forbidden directory, stop
    // the write.
    if (errno != ENOENT) {
      throw ToolError(ExitFailure, "cannot create " + path + ": " + SystemReason());
    }
    ReplaceWhole(path, path, bytes, nullptr);
  } else if (!S_ISREG(status.st_mode)) {
    // Renaming over a device or pipe would put a regular file in its place, so these are opened
    // and written directly.
    WriteInPlace(path, bytes);
  } else if (::realpath(path.c_str(), resolved) != nullptr) {
    ReplaceWhole(resolved, path, bytes, &status);
  } else {
    ReplaceWhole(path, path, bytes, &status);
  }
}

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

void RefuseBinaryOnTerminal(const std::string& path, std::string_view what) {
  if (IsStandardStream(path) && StandardOutputIsTerminal()) {
    throw ToolError(ExitBadUsage, "not writing " + std::string(what) +
                                      " to a terminal; name a file with -o FILE or redirect "
                                      "standard output");
  }
}

}  // namespace ppk::tool
