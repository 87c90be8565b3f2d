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
  std::string header;         // the field name to write, or none for bare packed text
  bool header_given = false;  // --header "" is a bad name, not no header
};

void Encode(const EncodeOptions& options) {
  if (options.header_given && !IsFieldName(options.header)) {
    throw ToolError(ExitBadUsage,
                    "--header must be a field name of printing characters "
                    "other than the colon, not \"" +
                        options.header + "\"");
  }
  RunJobs(PlanJobs(options.files, ".packed"), [&options](const Job& job) {
    const std::string packed = PackInput(ReadText(job.input));
    return options.header_given ? HeaderField(options.header, packed) : packed;
  });
}

}  // namespace

void AddEncodeCommand(CLI::App& app) {
  auto options = std::make_shared<EncodeOptions>();
  CLI::App* command = app.add_subcommand("encode", "Face text to packed text");
  AddFiles(*command, options->files, "Face text");
  const CLI::Option* header =
      command
          ->add_option("--header", options->header,
                       "Write a whole mail header field NAME holding the packed text")
          ->option_text("NAME");
  command->callback([options, header] {
    options->header_given = header->count() > 0;
    Encode(*options);
  });
}

}  // namespace ppk::tool
