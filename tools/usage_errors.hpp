// Command-line mistakes told in words: what was wrong, the nearest valid
// spelling, and where to read more. One line each.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ppk::tool {

// The candidate closest to `given`, ignoring case: one that `given` begins,
// or (for three letters or more) one within a few typing slips of it;
// nothing if none is close.
std::optional<std::string> Nearest(std::string_view given,
                                   const std::vector<std::string>& candidates);

// Fails with ExitBadUsage unless the first argument is a command or one of
// the program's own options. The argument parser would only say that a
// command is required.
void CheckCommandWord(const CLI::App& app, int argc, const char* const* argv);

// The message for a failed parse: unknown options named with the nearest
// valid one, everything else in the parser's words, prefixed by the command.
std::string DescribeParseError(const CLI::App& app, const CLI::ParseError& error);

// "COMMAND: message (see pictopak COMMAND --help)" for the command being
// parsed or run.
std::string UsageMessage(const CLI::App& app, const std::string& message);

}  // namespace ppk::tool
