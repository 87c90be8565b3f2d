// gallery: many faces on one labelled contact sheet, PNG or HTML.
#include <cctype>
#include <memory>

#include "command_line.hpp"
#include "commands/commands.hpp"
#include "export_image.hpp"
#include "faces.hpp"
#include "gallery_sheet.hpp"
#include "images.hpp"
#include "report.hpp"
#include "tool_error.hpp"

namespace ppk::tool {

namespace {

// This bound and the next are repeated as numbers in the help texts of --columns and --scale, as
// are the defaults in GalleryOptions.
constexpr int MaxColumns = 64;
constexpr int MaxScale = 8;

struct GalleryOptions {
  std::vector<std::string> inputs;
  std::string output;
  std::string format;  // png or html; empty: from the output's name
  std::string from = "auto";
  int columns = 6;
  int scale = 2;
};

// Returns "png" or "html", the two words Gallery compares with. --format arrives in lower case
// from AddChoice and is returned as it is; without it the output's extension decides, in any case,
// so "Sheet.HTM" gives "html".
std::string FormatOf(const GalleryOptions& options) {
  if (!options.format.empty()) return options.format;
  const std::size_t dot = options.output.rfind('.');
  // Without a dot, or with another extension, control falls through to the error. Standard output
  // therefore needs --format.
  if (dot != std::string::npos) {
    std::string extension = options.output.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "png" || extension == "html" || extension == "htm") {
      return extension == "png" ? "png" : "html";
    }
  }
  throw ToolError(ExitBadUsage,
                  "name the sheet with -o SHEET.png or -o SHEET.html, or give "
                  "--format png or --format html");
}

// The file name without its directory: what a person named the face by.
std::string LabelOf(const std::string& path) {
  // "-" has no file name to show, so the label says where the face came from.
  if (IsStandardStream(path)) return "standard input";
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes one sheet from all the inputs, unlike the commands that go through PlanJobs and RunJobs.
// It therefore repeats their treatment of failures in its own loop.
void Gallery(const GalleryOptions& options) {
  const std::string format = FormatOf(options);
  // Checked before the inputs are read, since reading standard input could leave the user typing a
  // face for a sheet that is then refused.
  if (format == "png") RefuseBinaryOnTerminal(options.output, "a PNG image");
  std::vector<std::string> inputs = options.inputs;
  // An empty list becomes the one name "-", so standard input takes the same path through the loop
  // as a file.
  if (inputs.empty()) inputs.push_back("-");
  std::vector<SheetEntry> entries;
  for (const std::string& path : inputs) {
    try {
      entries.push_back(
          {LabelOf(path), FaceFromInput(ReadText(path), FormChoiceNamed(options.from))});
    } catch (const ToolError& error) {
      // An input that cannot be read or understood is reported and left off the sheet. Any other
      // status, such as a usage error, would hold for the remaining inputs too and ends the
      // command.
      if (error.exit_status() != ExitFailure) throw;
      ReportFailure(error.what());
    }
  }
  // Without a face no sheet is drawn and the output is not written.
  if (entries.empty()) return;  // each failure has been reported
  if (format == "html") {
    WriteOutput(options.output, HtmlContactSheet(entries, options.columns, options.scale));
  } else {
    const GreyImage sheet = DrawContactSheet(entries, options.columns, options.scale);
    WriteOutput(options.output, EncodePng(sheet.pixels, sheet.width, sheet.height, 1));
  }
  // Counts the faces on the sheet, not the files given: with five inputs of which two failed, it
  // says 3.
  Tell(std::to_string(entries.size()) + " faces -> " + OutputName(options.output));
}

}  // namespace

// Declares its own files and -o instead of calling AddFiles, because there is a single output and
// a --suffix would mean nothing. That is why AddVerbosity is called separately.
void AddGalleryCommand(CLI::App& app) {
  auto options = std::make_shared<GalleryOptions>();
  CLI::App* command =
      app.add_subcommand("gallery", "Many faces on one labelled contact sheet, PNG or HTML");
  command
      ->add_option("files", options->inputs,
                   "Face text or packed text to read (standard input if none or -)")
      ->option_text("FILE...");
  command->add_option("-o,--output", options->output, "Write the sheet to SHEET.png or SHEET.html")
      ->option_text("SHEET");
  AddChoice(*command, "--format", options->format, {"png", "html"},
            "The sheet's format (default: from the -o file name)");
  AddFrom(*command, options->from);
  AddWholeNumber(*command, "--columns", options->columns, 1, MaxColumns,
                 "Faces in a row, 1 to 64 (default 6)");
  AddWholeNumber(*command, "--scale", options->scale, 1, MaxScale,
                 "Draw each pixel as an N x N square, 1 to 8 (default 2)");
  AddVerbosity(*command);
  command->callback([options] { Gallery(*options); });
}

}  // namespace ppk::tool
