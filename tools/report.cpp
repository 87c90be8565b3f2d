#include "report.hpp"

#include <cstdio>

namespace ppk::tool {

namespace {

// The tool's one piece of process-wide state: set once from the command
// line, before any command runs.
Verbosity current_verbosity = Verbosity::Normal;
bool any_failed = false;

void PrintLine(const std::string& text) {
  const std::string line = "pictopak: " + text + "\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace

void SetVerbosity(Verbosity verbosity) { current_verbosity = verbosity; }

void Warn(const std::string& text) {
  if (current_verbosity != Verbosity::Quiet) PrintLine("warning: " + text);
}

void Note(const std::string& text) {
  if (current_verbosity != Verbosity::Quiet) PrintLine("note: " + text);
}

void Tell(const std::string& text) {
  if (current_verbosity == Verbosity::Verbose) PrintLine(text);
}

void ReportFailure(const std::string& text) {
  any_failed = true;
  PrintLine(text);
}

bool AnyFailed() { return any_failed; }

}  // namespace ppk::tool
