// pictopak: packs face pictures into printable text, unpacks them, shows
// them in a terminal and converts them to and from image files.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "commands/commands.hpp"
#include "help_formatter.hpp"
#include "pictopak.hpp"
#include "report.hpp"
#include "streams.hpp"
#include "tool_error.hpp"
#include "usage_errors.hpp"

namespace ppk::tool {

namespace {

int Run(int argc, char** argv) {
  CLI::App app("Packs 48x48 one-bit face pictures into printable text and back.", "pictopak");
  app.set_version_flag("--version", std::string("pictopak ") + PICTOPAK_VERSION_STRING,
                       "Print the version and exit");
  app.require_subcommand(1);
  // Set before the commands are added: each takes its parent's formatter.
  app.formatter(std::make_shared<HelpFormatter>());
  AddEncodeCommand(app);
  AddDecodeCommand(app);
  AddShowCommand(app);
  AddImportCommand(app);
  AddExportCommand(app);
  AddGalleryCommand(app);

  CheckCommandWord(app, argc, argv);
  // The commands run from their callbacks, inside parse().
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    WriteOutput("-", app.help());
  } catch (const CLI::CallForAllHelp&) {
    WriteOutput("-", app.help("", CLI::AppFormatMode::All));
  } catch (const CLI::CallForVersion& version) {
    WriteOutput("-", std::string(version.what()) + "\n");
  } catch (const CLI::ParseError& error) {
    throw ToolError(ExitBadUsage, DescribeParseError(app, error));
  } catch (const ToolError& error) {
    if (error.exit_status() != ExitBadUsage) throw;
    throw ToolError(ExitBadUsage, UsageMessage(app, error.what()));
  }
  return AnyFailed() ? ExitFailure : 0;
}

}  // namespace

}  // namespace ppk::tool

int main(int argc, char** argv) {
  // Past the file size limit a write fails with EFBIG instead of ending the
  // process, so that the output's temporary file is cleaned up.
  std::signal(SIGXFSZ, SIG_IGN);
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
