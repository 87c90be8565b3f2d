// The look of --help: each option with its value's name, and nothing of the
// argument parser's own bookkeeping.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace ppk::tool {

// The parser's formatter would print which options exclude each other
// ("-q,--quiet Excludes: --verbose") and the value a negated flag stores
// ("--no-normalize{false}"): true, but noise to a person reading the help.
// The descriptions say what matters; a clash still fails with its message.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_option_name(const CLI::Option* option, bool is_positional) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
};

}  // namespace ppk::tool
