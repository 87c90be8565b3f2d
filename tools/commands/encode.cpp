// encode: face text to packed text.
#include <memory>

#include "command_line.hpp"
#include "commands/commands.hpp"
#include "tool_error.hpp"

namespace ppk::tool {

namespace {

void Encode(const Files& files) {
  const Input input = ReadText(files);
  const Result<Packed> packed = Pack(input.bytes);
  if (!packed) throw ToolError(ExitFailure, DescribeError(input.name, packed.error()));
  if (packed->excess_digits) WarnExcessDigits(input.name);
  WriteOutput(files.output, packed->text);
}

}  // namespace

void AddEncodeCommand(CLI::App& app) {
  auto files = std::make_shared<Files>();
  CLI::App* command = app.add_subcommand("encode", "Face text to packed text");
  AddFiles(*command, *files, "Face text");
  command->callback([files] { Encode(*files); });
}

}  // namespace ppk::tool
