// decode: packed text to canonical face text.
#include <memory>

#include "command_line.hpp"
#include "commands/commands.hpp"
#include "tool_error.hpp"

namespace ppk::tool {

namespace {

void Decode(const Files& files) {
  const Input input = ReadText(files);
  const Result<std::string> text = Unpack(input.bytes);
  if (!text) throw ToolError(ExitFailure, DescribeError(input.name, text.error()));
  WriteOutput(files.output, *text);
}

}  // namespace

void AddDecodeCommand(CLI::App& app) {
  auto files = std::make_shared<Files>();
  CLI::App* command = app.add_subcommand("decode", "Packed text to canonical face text");
  AddFiles(*command, *files, "Packed text");
  command->callback([files] { Decode(*files); });
}

}  // namespace ppk::tool
