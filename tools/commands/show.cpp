// show: faces drawn in the terminal.
#include <cstdlib>
#include <memory>

#include "command_line.hpp"
#include "commands/commands.hpp"
#include "faces.hpp"
#include "report.hpp"
#include "terminal_view.hpp"
#include "tool_error.hpp"

namespace ppk::tool {

namespace {

// The words in `from` and `color` arrive in lower case from AddChoice or AddFrom, so they can be
// compared directly.
struct ShowOptions {
  std::vector<std::string> inputs;
  std::string output;
  std::string from = "auto";
  bool ascii = false;
  bool unicode = false;
  bool invert = false;
  std::string color = "auto";
};

// Colour by default only on a terminal that takes it, and not when the
// NO_COLOR convention asks for none.
bool UseColor(const ShowOptions& options) {
  // "always" and "never" settle the matter without a look at the terminal or the environment.
  if (options.color != "auto") return options.color == "always";
  const char* term = std::getenv("TERM");
  const char* no_color = std::getenv("NO_COLOR");
  // getenv returns null for an unset variable, so `term` is tested before a string_view is made
  // from it. An unset TERM means no colour, and so does "dumb"; a NO_COLOR that is set but empty
  // does not count.
  return IsStandardStream(options.output) && StandardOutputIsTerminal() && term != nullptr &&
         std::string_view(term) != "dumb" && (no_color == nullptr || *no_color == '\0');
}

// A flag beats the locale, which is asked about when neither flag was given.
Glyphs ChooseGlyphs(const ShowOptions& options) {
  if (options.ascii) return Glyphs::Ascii;
  if (options.unicode || LocaleShowsUnicode()) return Glyphs::Unicode;
  return Glyphs::Ascii;
}

// Gathers the drawings of all the inputs in one string and writes it once at the end, so with -o
// they share one file. The style is worked out once, before the loop, and is the same for each
// face.
void Show(const ShowOptions& options) {
  const ViewStyle style{ChooseGlyphs(options), options.invert, UseColor(options)};
  std::vector<std::string> inputs = options.inputs;
  if (inputs.empty()) inputs.push_back("-");
  std::string out;
  for (const std::string& path : inputs) {
    try {
      const Input input = ReadText(path);
      const Face face = FaceFromInput(input, FormChoiceNamed(options.from));
      // The test is on the inputs given, not the faces drawn: of two files with one bad, the good
      // one still gets its name. The blank line depends on `out`, so a failure of the first file
      // leaves no empty line at the top. Reading and decoding come first, so an input that fails
      // there leaves no heading behind.
      if (inputs.size() > 1) out += (out.empty() ? "" : "\n") + input.name + ":\n";
      out += DrawFace(face, style);
    } catch (const ToolError& error) {
      // A failure of this input alone is reported and the loop goes on; anything else is passed up
      // and nothing gathered so far is written.
      if (error.exit_status() != ExitFailure) throw;
      ReportFailure(error.what());
    }
  }
  // When every input failed there is nothing to show, and the output is left alone.
  if (!out.empty()) WriteOutput(options.output, out);
}

}  // namespace

// Like gallery, show has one output for all inputs, so it declares its files itself and takes only
// the verbosity flags from the shared code.
void AddShowCommand(CLI::App& app) {
  auto options = std::make_shared<ShowOptions>();
  CLI::App* command = app.add_subcommand("show", "Draw faces in the terminal");
  command
      ->add_option("files", options->inputs,
                   "Face text or packed text to read (standard input if none or -); each "
                   "is drawn under its name when there are several")
      ->option_text("FILE...");
  command->add_option("-o,--output", options->output, "Write to FILE instead of standard output")
      ->option_text("FILE");
  AddFrom(*command, options->from);
  // Kept so that --unicode can exclude it; the two ask for opposite glyphs.
  CLI::Option* ascii = command->add_flag(
      "--ascii", options->ascii, "Draw with ASCII characters instead of Unicode half blocks");
  command
      ->add_flag("--unicode", options->unicode,
                 "Draw with Unicode half blocks even when the locale is not UTF-8")
      ->excludes(ascii);
  command->add_flag("--invert", options->invert,
                    "Draw the clear pixels instead of the set ones (light text on dark)");
  AddChoice(*command, "--color", options->color, {"auto", "always", "never"},
            "Draw black on white with terminal colour codes: always, never, or auto "
            "(default: when writing to a terminal)");
  AddVerbosity(*command);
  command->callback([options] { Show(*options); });
}

}  // namespace ppk::tool
