// What the subcommands share on the command line: the files they read and
// write, one or many, how loudly they report, and options whose values are
// words or whole numbers.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "faces.hpp"
#include "streams.hpp"

namespace ppk::tool {

// The files a command was given.
struct Files {
  std::vector<std::string> inputs;  // none, or "-", for standard input
  std::string output;               // a file, a directory, or none or "-" for standard output
  std::string suffix;               // with several inputs: what their outputs' names end in
};

// One input and where its result goes.
struct Job {
  std::string input;   // "-" for standard input
  std::string output;  // "-" for standard output
  std::string clash;   // the earlier input whose output has the same name, if any
};

// Adds FILE..., -o/--output, --suffix, -q/--quiet and -v/--verbose.
void AddFiles(CLI::App& command, Files& files, const std::string& input_help);

// Adds -q/--quiet and -v/--verbose alone.
void AddVerbosity(CLI::App& command);

// Where each input's result goes. With one input: to -o FILE, or standard
// output. With several, or with --suffix, or when -o names a directory:
// each input's name without its extension, and the suffix (`suffix` if none
// is given), beside the input or in the directory -o names. Fails with
// ExitBadUsage on a combination that names no outputs.
std::vector<Job> PlanJobs(const Files& files, std::string_view default_suffix);

// Runs `convert` on each job and writes what it returns. A failure of one
// file (ExitFailure) is reported and the others go on; a usage error stops
// everything.
void RunJobs(const std::vector<Job>& jobs, const std::function<std::string(const Job&)>& convert);

// Reads a text input, up to TextInputLimit. A header field pasted with its
// name is read as its value, with a note.
Input ReadText(const std::string& path);

// "a", "a or b", "a, b or c" (or with another conjunction).
std::string InWords(const std::vector<std::string>& words, std::string_view conjunction = "or");

// An option that takes one of `choices`, in any case; `value` receives it
// in lower case. Anything else, numbers too, is refused with the choices
// listed in words.
CLI::Option* AddChoice(CLI::App& command, const std::string& name, std::string& value,
                       const std::vector<std::string>& choices, const std::string& help);

// Adds --from face|packed|auto, and reads its value.
void AddFrom(CLI::App& command, std::string& from);
FormChoice FormChoiceNamed(const std::string& from);

// Accepts a whole number from `min` to `max` written in decimal digits.
CLI::Validator WholeNumberIn(int min, int max);

// Accepts a number from `min` to `max` written as decimal digits with at
// most one point: no sign, exponent, "nan" or "inf" (NaN passes any range).
CLI::Validator NumberIn(double min, double max);

// An option that takes a whole number from `min` to `max`, written in
// decimal digits.
CLI::Option* AddWholeNumber(CLI::App& command, const std::string& name, int& value, int min,
                            int max, const std::string& help);

}  // namespace ppk::tool
