/*
 * Turns a command's file arguments into a list of conversions and runs them, and supplies the
 * checked options that commands share. AddFiles binds options to a Files record that is filled
 * during parsing, so the record must outlive the parse and PlanJobs may read it only afterwards.
 * PlanJobs settles the output names before anything is written and throws on bad usage, but only
 * marks two inputs that share an output. RunJobs then takes the jobs in order, reports a failure
 * of one file and goes on, and lets other errors end the run.
 */
#include "command_line.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

#include "header_field.hpp"
#include "report.hpp"
#include "tool_error.hpp"

namespace ppk::tool {

namespace {

// The unsigned char parameter matters: std::tolower is undefined for negative values, which bytes
// above 127 would be where char is signed.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A path that cannot be examined counts as no directory; stat follows links, so a link to a
// directory counts as one.
bool IsDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Compares device and inode rather than names, so "a" and "./a", or two links to one file, are the
// same. An output that does not exist yet is never the same file.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat one {};
  struct stat other {};
  return ::stat(a.c_str(), &one) == 0 && ::stat(b.c_str(), &other) == 0 &&
         one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The output name of `input`: its file name without the extension, and the
// suffix, in `dir` or else beside the input.
std::string OutputPath(const std::string& input, const std::string& dir,
                       const std::string& suffix) {
  const std::size_t slash = input.rfind('/');
  const std::string parent = slash == std::string::npos ? "" : input.substr(0, slash + 1);
  std::string stem = slash == std::string::npos ? input : input.substr(slash + 1);
  const std::size_t dot = stem.rfind('.');
  // Only the last extension goes, so "a.b.txt" gives "a.b". A leading dot is not an extension, so
  // ".face" keeps its whole name.
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  if (dir.empty()) return parent + stem + suffix;
  // For example "in/a.txt" with directory "out" and suffix ".x" gives "out/a.x"; the input's own
  // directory is dropped.
  return dir + (dir.back() == '/' ? "" : "/") + stem + suffix;
}

}  // namespace

// The callbacks set the verbosity as soon as the options are parsed, and excludes makes giving
// both a usage error.
void AddVerbosity(CLI::App& command) {
  CLI::Option* quiet = command.add_flag_callback(
      "-q,--quiet", [] { SetVerbosity(Verbosity::Quiet); }, "Print no warnings or notes");
  command
      .add_flag_callback(
          "-v,--verbose", [] { SetVerbosity(Verbosity::Verbose); },
          "Report each file written on standard error")
      ->excludes(quiet);
}

void AddFiles(CLI::App& command, Files& files, const std::string& input_help) {
  command
      .add_option("files", files.inputs,
                  input_help +
                      " to read (standard input if none or -); several need -o DIR or "
                      "--suffix")
      ->option_text("FILE...");
  command
      .add_option("-o,--output", files.output,
                  "Write to FILE instead of standard output; with several inputs, into the "
                  "directory DIR")
      ->option_text("FILE|DIR");
  command
      .add_option("--suffix", files.suffix,
                  "Name each output after its input, with this ending instead of the "
                  "input's extension")
      ->option_text("SUFFIX");
  AddVerbosity(command);
}

// A single input without --suffix, and with no directory as output, is a plain conversion from one
// stream or file to another, and with no arguments at all runs from "-" to "-". Otherwise each
// output is named after its input, and the checks below refuse combinations that give no usable
// name.
std::vector<Job> PlanJobs(const Files& files, std::string_view default_suffix) {
  std::vector<std::string> inputs = files.inputs;
  if (inputs.empty()) inputs.push_back("-");
  const bool to_directory = !IsStandardStream(files.output) && IsDirectory(files.output);
  const bool one_by_one = inputs.size() > 1 || !files.suffix.empty() || to_directory;
  if (!one_by_one) return {Job{inputs[0], files.output.empty() ? "-" : files.output, ""}};

  // One "-" among several files refuses the whole run, before any output is written.
  if (std::any_of(inputs.begin(), inputs.end(), IsStandardStream)) {
    throw ToolError(ExitBadUsage,
                    "standard input has no name to name an output after; give it a file of "
                    "its own, or one input and -o FILE");
  }
  if (files.output == "-") {
    throw ToolError(ExitBadUsage,
                    "several outputs cannot all go to standard output; "
                    "name a directory with -o DIR, or use --suffix");
  }
  // The directory must already exist, since none is created here.
  if (!files.output.empty() && !to_directory) {
    throw ToolError(ExitBadUsage, "with several input files, -o names a directory, and " +
                                      files.output + " is none");
  }
  if (inputs.size() > 1 && files.output.empty() && files.suffix.empty()) {
    throw ToolError(ExitBadUsage,
                    "several input files need -o DIR or --suffix SUFFIX to name their outputs");
  }
  // The default suffix is used only when -o names a directory and --suffix is absent.
  const std::string suffix = files.suffix.empty() ? std::string(default_suffix) : files.suffix;
  std::vector<Job> jobs;
  std::map<std::string, std::string> taken;  // output name -> its input
  for (const std::string& input : inputs) {
    Job job{input, OutputPath(input, files.output, suffix), ""};
    // emplace keeps the first entry, so the first input owns the name and later ones record that
    // input as their clash. With -o out, "a/x.txt" and "b/x.txt" both map to the same name, and
    // the second job is marked with "a/x.txt".
    const auto [earlier, fresh] = taken.emplace(job.output, input);
    if (!fresh) job.clash = earlier->second;
    jobs.push_back(std::move(job));
  }
  return jobs;
}

void RunJobs(const std::vector<Job>& jobs, const std::function<std::string(const Job&)>& convert) {
  for (const Job& job : jobs) {
    try {
      if (!job.clash.empty()) {
        throw ToolError(ExitFailure, job.input + ": not written: its output " + job.output +
                                         " is that of " + job.clash + " too");
      }
      // This must come before the conversion is written, which would destroy the input. Standard
      // input has no file to compare.
      if (!IsStandardStream(job.input) && SameFile(job.input, job.output)) {
        throw ToolError(ExitFailure,
                        job.input + ": not written: the output would replace the input");
      }
      // The conversion finishes before WriteOutput is called, so if it throws, the existing output
      // is left untouched.
      WriteOutput(job.output, convert(job));
      Tell(InputName(job.input) + " -> " + OutputName(job.output));
    } catch (const ToolError& error) {
      // ExitFailure concerns this one file, so the loop goes on with the next; any other status
      // would concern the run as a whole and is passed on.
      if (error.exit_status() != ExitFailure) throw;
      ReportFailure(error.what());
    }
  }
}

Input ReadText(const std::string& path) {
  Input input = ReadInput(path, TextInputLimit, "1 MiB");
  if (const std::optional<std::string> field = TakeHeaderFieldValue(input.bytes)) {
    Note(input.name + ": starts with the header field name \"" + *field +
         ":\"; reading the value after it");
  }
  return input;
}

// Three words with "or" give "face, packed or auto"; a single word stands alone, and an empty list
// gives an empty string.
std::string InWords(const std::vector<std::string>& words, std::string_view conjunction) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += i + 1 == words.size() ? " " + std::string(conjunction) + " " : ", ";
    out += words[i];
  }
  return out;
}

// The choices must be given in lower case, because the user's value is lowered before it is looked
// up.
CLI::Option* AddChoice(CLI::App& command, const std::string& name, std::string& value,
                       const std::vector<std::string>& choices, const std::string& help) {
  std::string text;
  for (const std::string& choice : choices) text += (text.empty() ? "" : "|") + choice;
  // The choices are captured by copy, since the validator runs at parse time, after this function
  // has returned. CLI11 takes an empty string as acceptance and any other as the error message.
  const CLI::Validator one_of(
      [choices](std::string& given) {
        const std::string lower = Lower(given);
        if (std::find(choices.begin(), choices.end(), lower) == choices.end()) {
          return "must be " + InWords(choices) + ", not \"" + given + "\"";
        }
        // Writing the lowered form back is why transform is used below instead of check, so later
        // comparisons such as FormChoiceNamed need only one spelling.
        given = lower;
        return std::string();
      },
      text);
  return command.add_option(name, value, help)->transform(one_of)->option_text(text);
}

void AddFrom(CLI::App& command, std::string& from) {
  AddChoice(command, "--from", from, {"face", "packed", "auto"},
            "Read the input as face text or packed text (default auto: tell by its content)");
}

// Any other string, the empty one included, means detection. The comparison is case-sensitive and
// counts on AddChoice having lowered the value.
FormChoice FormChoiceNamed(const std::string& from) {
  if (from == "face") return FormChoice::Face;
  if (from == "packed") return FormChoice::Packed;
  return FormChoice::Detect;
}

CLI::Validator WholeNumberIn(int min, int max) {
  return CLI::Validator(
      [min, max](const std::string& given) {
        // Nine digits at most keep the value under 2^31, so std::stoi cannot throw. Signs are
        // refused, so a negative number cannot be entered whatever min is; leading zeros are
        // accepted.
        const bool digits = !given.empty() && given.size() <= 9 &&
                            std::all_of(given.begin(), given.end(),
                                        [](unsigned char c) { return std::isdigit(c); });
        if (digits) {
          const int number = std::stoi(given);
          if (number >= min && number <= max) return std::string();
        }
        return "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
               ", not \"" + given + "\"";
      },
      "N");
}

CLI::Validator NumberIn(double min, double max) {
  const auto text = [](double value) {
    // The shortest form of a double takes at most 24 characters, so 32 are enough.
    char digits[32];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  };
  return CLI::Validator(
      [min, max, text](const std::string& given) {
        // std::from_chars would also accept a minus sign, exponents, "inf" and "nan"; this filter
        // leaves only digits with at most one point, and a lone "." fails for want of a digit.
        const bool plain =
            std::any_of(given.begin(), given.end(),
                        [](unsigned char c) { return std::isdigit(c); }) &&
            std::all_of(given.begin(), given.end(),
                        [](unsigned char c) { return std::isdigit(c) || c == '.'; }) &&
            std::count(given.begin(), given.end(), '.') <= 1;
        double number = 0;
        if (plain &&
            std::from_chars(given.data(), given.data() + given.size(), number).ptr ==
                given.data() + given.size() &&
            number >= min && number <= max) {
          return std::string();
        }
        return "must be a number from " + text(min) + " to " + text(max) + ", not \"" + given +
               "\"";
      },
      "X");
}

CLI::Option* AddWholeNumber(CLI::App& command, const std::string& name, int& value, int min,
                            int max, const std::string& help) {
  // check only tests the text and leaves it unchanged, unlike the transform in AddChoice. Without
  // the option on the command line, value keeps what the caller put there, which is not checked
  // against the bounds.
  return command.add_option(name, value, help)->check(WholeNumberIn(min, max))->option_text("N");
}

}  // namespace ppk::tool
