// The tool's subcommands, one file each. Each adds itself to the
// application with its options, and runs from its callback once the command
// line has been parsed.
#pragma once

#include <CLI/CLI.hpp>

namespace ppk::tool {

void AddEncodeCommand(CLI::App& app);
void AddDecodeCommand(CLI::App& app);
void AddShowCommand(CLI::App& app);
void AddImportCommand(CLI::App& app);
void AddExportCommand(CLI::App& app);
void AddGalleryCommand(CLI::App& app);

}  // namespace ppk::tool
