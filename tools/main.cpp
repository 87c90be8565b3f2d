// pictopak: packs face pictures into printable text, unpacks them, shows
// them in a terminal and converts them to and from image files.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "commands/commands.hpp"
#include "pictopak.hpp"
#include "tool_error.hpp"

namespace ppk::tool {

namespace {

// The first line of a message, so that every error stays on one line.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

int Run(int argc, char** argv) {
  CLI::App app("Packs 48x48 one-bit face pictures into printable text and back.", "pictopak");
  app.set_version_flag("--version", std::string("pictopak ") + PICTOPAK_VERSION_STRING,
                       "Print the version and exit");
  app.require_subcommand(1);
  AddEncodeCommand(app);
  AddDecodeCommand(app);
  AddShowCommand(app);
  AddImportCommand(app);
  AddExportCommand(app);

  // The commands run from their callbacks, inside parse().
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error);  // --help, --version
    throw ToolError(ExitBadUsage, FirstLine(error.what()) + " (see --help)");
  }
  return 0;
}

}  // namespace

}  // namespace ppk::tool

int main(int argc, char** argv) {
  try {
    return ppk::tool::Run(argc, argv);
  } catch (const ppk::tool::ToolError& error) {
    std::fprintf(stderr, "pictopak: %s\n", error.what());
    return error.exit_status();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pictopak: %s\n", error.what());
    return ppk::tool::ExitFailure;
  }
}
