// show: a face drawn in the terminal.
#include <memory>

#include "command_line.hpp"
#include "commands/commands.hpp"
#include "terminal_view.hpp"

namespace ppk::tool {

namespace {

struct ShowOptions {
  Files files;
  FormChoice from = FormChoice::Detect;
  bool ascii = false;
};

void Show(const ShowOptions& options) {
  const Input input = ReadText(options.files);
  const Face face = FaceFromInput(input, ChooseForm(options.from, input.bytes));
  WriteOutput(options.files.output,
              DrawFace(face, options.ascii ? Glyphs::Ascii : Glyphs::Unicode));
}

}  // namespace

void AddShowCommand(CLI::App& app) {
  auto options = std::make_shared<ShowOptions>();
  CLI::App* command = app.add_subcommand("show", "Draw a face in the terminal");
  AddFiles(*command, options->files, "Face text or packed text");
  AddFrom(*command, options->from);
  command->add_flag("--ascii", options->ascii,
                    "Draw with ASCII characters instead of Unicode half blocks");
  command->callback([options] { Show(*options); });
}

}  // namespace ppk::tool
