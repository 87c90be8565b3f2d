/*
 * Overrides two steps of the CLI11 formatter to shorten the help text: one trims the option's
 * name, the other builds what follows it.
 */
#include "help_formatter.hpp"

namespace ppk::tool {

std::string HelpFormatter::make_option_name(const CLI::Option* option, bool is_positional) const {
  std::string name = CLI::Formatter::make_option_name(option, is_positional);
  // Drop every "{value}" that follows a flag's name.
  std::string shown;
  bool in_value = false;
  for (char c : name) {
    if (c == '{') in_value = true;
    // Testing between the two updates drops both braces as well: "--no-normalize{false}" becomes
    // "--no-normalize".
    if (!in_value) shown += c;
    if (c == '}') in_value = false;
  }
  return shown;
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
  if (!option->get_option_text().empty()) return " " + option->get_option_text();
  if (option->get_type_size() == 0) return "";  // a flag takes no value
  std::string opts;
  if (!option->get_type_name().empty()) opts += " " + get_label(option->get_type_name());
  // This maximum is CLI11's mark for an option that takes any number of values.
  if (option->get_expected_max() == CLI::detail::expected_max_vector_size) opts += " ...";
  if (option->get_required()) opts += " " + get_label("REQUIRED");
  return opts;
}

}  // namespace ppk::tool
