// What the tool tells a person on standard error besides its errors:
// warnings and notes (silenced by -q) and what was done (with -v). Each is
// one line that starts with "pictopak: ".
#pragma once

#include <string>

namespace ppk::tool {

enum class Verbosity { Quiet, Normal, Verbose };

void SetVerbosity(Verbosity verbosity);

// "pictopak: warning: TEXT", unless quiet.
void Warn(const std::string& text);

// "pictopak: note: TEXT", unless quiet.
void Note(const std::string& text);

// "pictopak: TEXT", only when verbose.
void Tell(const std::string& text);

// "pictopak: TEXT" for a failure that does not stop the other files.
void ReportFailure(const std::string& text);

// Whether ReportFailure was called.
bool AnyFailed();

}  // namespace ppk::tool
