// encode: face text to packed text, or to a whole header field.
#include <memory>

#include "command_line.hpp"
#include "commands/commands.hpp"
#include "faces.hpp"
#include "header_field.hpp"
#include "tool_error.hpp"

namespace ppk::tool {

namespace {

struct EncodeOptions {
  Files files;
  std::string header;  // the field name to write, or none for bare packed text
};

void Encode(const EncodeOptions& options) {
  if (!options.header.empty() && !IsFieldName(options.header)) {
    throw ToolError(ExitBadUsage,
                    "--header must be a field name of printing characters "
                    "other than the colon, not \"" +
                        options.header + "\"");
  }
  RunJobs(PlanJobs(options.files, ".packed"), [&options](const Job& job) {
    const std::string packed = PackInput(ReadText(job.input));
    return options.header.empty() ? packed : HeaderField(options.header, packed);
  });
}

}  // namespace

void AddEncodeCommand(CLI::App& app) {
  auto options = std::make_shared<EncodeOptions>();
  CLI::App* command = app.add_subcommand("encode", "Face text to packed text");
  AddFiles(*command, options->files, "Face text");
  command
      ->add_option("--header", options->header,
                   "Write a whole mail header field NAME holding the packed text")
      ->option_text("NAME");
  command->callback([options] { Encode(*options); });
}

}  // namespace ppk::tool
