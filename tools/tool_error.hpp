// How the tool reports a problem: one line and an exit status.
#pragma once

#include <stdexcept>
#include <string>

namespace ppk::tool {

// Bad input, an unreadable input file or an unwritable output.
inline constexpr int ExitFailure = 1;
// A wrong command line.
inline constexpr int ExitBadUsage = 2;

// Thrown by the commands; main() prints the message as one line on standard
// error and exits with the status.
class ToolError : public std::runtime_error {
 public:
  ToolError(int exit_status, const std::string& message)
      : std::runtime_error(message), exit_status_(exit_status) {}

  int exit_status() const noexcept { return exit_status_; }

 private:
  int exit_status_;
};

}  // namespace ppk::tool
