/*
 * Turns command-line mistakes into one-line messages with a suggested spelling. CheckCommandWord
 * looks at the raw first argument and throws, while DescribeParseError works from a parser
 * exception and the state the parse left in the app. Both get their suggestions for unknown
 * options from UnknownOption, which ranks the names through Nearest. UsageMessage adds the
 * command's name and its help hint.
 */
#include "usage_errors.hpp"

#include <algorithm>
#include <cctype>
#include <numeric>

#include "command_line.hpp"
#include "tool_error.hpp"

namespace ppk::tool {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Levenshtein distance, one row at a time.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Before round i, row[j] is the cost of turning the first i - 1 letters of a into the first j of
  // b. The starting row 0, 1, 2... is the cost of inserting j letters.
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // diagonal holds the previous round's row[j - 1], which the loop has already overwritten. The
    // three choices are deleting, inserting and replacing a letter. Swapped letters cost two:
    // "form" to "from" is 2.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string WithoutDashes(std::string_view option) {
  // For text of dashes only the search gives npos; min turns that into the size, so substr returns
  // an empty string instead of throwing.
  return Lower(option.substr(std::min(option.find_first_not_of('-'), option.size())));
}

std::string Suggestion(const std::optional<std::string>& nearest) {
  return nearest ? "; did you mean " + *nearest + "?" : "";
}

std::vector<std::string> CommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  // The filter makes CLI11 list all defined subcommands; without one, as in ParsedCommand, it
  // lists those found on the command line.
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
    names.push_back(command->get_name());
  }
  return names;
}

std::vector<std::string> OptionNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    // CLI11 stores names without dashes, so they are put back to match what the user types.
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
  }
  return names;
}

// The command that was being parsed, or the program itself.
const CLI::App& ParsedCommand(const CLI::App& app) {
  const std::vector<CLI::App*> parsed = app.get_subcommands();
  return parsed.empty() ? app : *parsed.front();
}

std::string UnknownOption(const std::string& given, const CLI::App& command) {
  // The value is cut off, so "--form=x" is looked up and shown as "--form". Without '=' find gives
  // npos and the whole text stays.
  const std::string name = given.substr(0, given.find('='));
  return "unknown option " + name + Suggestion(Nearest(name, OptionNames(command)));
}

// The parser says "--from: must be ..."; that reads better without the colon.
std::string WithoutColonAfterOption(std::string message) {
  const std::size_t colon = message.find(": must be ");
  // The first space must come after the colon, so only a message that opens with a single option
  // word is changed: "--from: must be" becomes "--from must be".
  if (message.rfind("-", 0) == 0 && colon != std::string::npos && message.find(' ') > colon) {
    message.erase(colon, 1);
  }
  return message;
}

}  // namespace

std::optional<std::string> Nearest(std::string_view given,
                                   const std::vector<std::string>& candidates) {
  const std::string key = WithoutDashes(given);
  if (key.empty()) return std::nullopt;
  for (const std::string& candidate : candidates) {
    // A beginning wins over any spelling distance, and the first match in candidate order is
    // returned.
    if (WithoutDashes(candidate).rfind(key, 0) == 0) return candidate;
  }
  // A letter or two is too little to tell a slip from another word.
  if (key.size() < 3) return std::nullopt;
  std::optional<std::string> best;
  // One more than the slips allowed, as the test below is strict: 3 to 5 letters allow one slip, 6
  // to 8 allow two. On a tie the earlier candidate stays.
  std::size_t best_distance = std::max<std::size_t>(1, key.size() / 3) + 1;
  for (const std::string& candidate : candidates) {
    const std::size_t distance = EditDistance(key, WithoutDashes(candidate));
    if (distance < best_distance) {
      best_distance = distance;
      best = candidate;
    }
  }
  return best;
}

void CheckCommandWord(const CLI::App& app, int argc, const char* const* argv) {
  const std::vector<std::string> commands = CommandNames(app);
  const std::string see = " (see pictopak --help)";
  if (argc < 2) {
    throw ToolError(ExitBadUsage, "name a command: " + InWords(commands) + see);
  }
  const std::string word = argv[1];
  if (std::find(commands.begin(), commands.end(), word) != commands.end()) return;
  // A lone "-" is not taken for an option and is reported as an unknown command.
  if (word.size() > 1 && word[0] == '-') {
    const std::vector<std::string> options = OptionNames(app);
    if (std::find(options.begin(), options.end(), word) != options.end()) return;
    throw ToolError(ExitBadUsage, UnknownOption(word, app) + see);
  }
  const std::optional<std::string> nearest = Nearest(word, commands);
  throw ToolError(
      ExitBadUsage,
      "unknown command \"" + word + "\"" +
          (nearest ? Suggestion(nearest) : "; the commands are " + InWords(commands, "and")) + see);
}

std::string DescribeParseError(const CLI::App& app, const CLI::ParseError& error) {
  const CLI::App& command = ParsedCommand(app);
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    std::vector<std::string> extras = command.remaining();
    // The leftover words may be held by the program rather than the command, so both are asked.
    if (extras.empty()) extras = app.remaining();
    if (!extras.empty() && extras[0].size() > 1 && extras[0][0] == '-') {
      return UsageMessage(app, UnknownOption(extras[0], command));
    }
    if (!extras.empty()) return UsageMessage(app, "unexpected argument \"" + extras[0] + "\"");
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    std::string message = error.what();
    const std::size_t excludes = message.find(" excludes ");
    if (excludes != std::string::npos) {
      // 10 is the length of " excludes ", so "--a excludes --b" becomes "--a and --b cannot be
      // used together".
      message.replace(excludes, 10, " and ");
      return UsageMessage(app, message + " cannot be used together");
    }
  }
  const std::string what = error.what();
  // Only the first line of the parser's text is kept, so the message stays on one line.
  return UsageMessage(app, WithoutColonAfterOption(what.substr(0, what.find('\n'))));
}

std::string UsageMessage(const CLI::App& app, const std::string& message) {
  const CLI::App& command = ParsedCommand(app);
  // ParsedCommand returns app itself when no command was parsed, so comparing addresses is enough.
  if (&command == &app) return message + " (see pictopak --help)";
  return command.get_name() + ": " + message + " (see pictopak " + command.get_name() + " --help)";
}

}  // namespace ppk::tool
