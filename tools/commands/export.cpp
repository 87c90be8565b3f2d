// export: faces to image files.
#include <cctype>
#include <memory>
#include <optional>

#include "command_line.hpp"
#include "commands/commands.hpp"
#include "export_image.hpp"
#include "faces.hpp"
#include "tool_error.hpp"

namespace ppk::tool {

namespace {

// The help text of --scale spells this bound out as 64, so the two have to change together.
constexpr int MaxScale = 64;

struct ExportOptions {
  Files files;
  std::string from = "auto";
  std::string format;  // empty: from the output's name
  ExportStyle style;
};

// Copies the table's names into the strings AddChoice takes. Extensions reads the same table, so
// the choices and the error message in ChooseFormat list the same formats.
std::vector<std::string> FormatNames() {
  return {std::begin(ImageFormatNames), std::end(ImageFormatNames)};
}

std::vector<std::string> Extensions() {
  std::vector<std::string> extensions;
  for (const std::string_view name : ImageFormatNames)
    extensions.push_back("." + std::string(name));
  return extensions;
}

// The format asked for, or the one the -o file name or --suffix ends in.
ImageFormat ChooseFormat(const ExportOptions& options) {
  // An explicit --format wins, so the endings below are consulted when it names nothing.
  if (const auto named = FormatNamed(options.format)) return *named;
  const auto of_suffix = FormatOfPath(options.files.suffix);
  // A suffix outranks -o, because with --suffix PlanJobs takes -o for a directory: "--suffix .svg
  // -o out.png" chooses SVG. A suffix that names no format does not fall back on -o either; the
  // next test asks for an empty suffix, so the error follows.
  if (!options.files.suffix.empty() && of_suffix) return *of_suffix;
  const auto of_output = FormatOfPath(options.files.output);
  // With several inputs -o is a directory, and an ending in its name says nothing about the images
  // in it.
  if (options.files.suffix.empty() && options.files.inputs.size() <= 1 && of_output) {
    return *of_output;
  }
  throw ToolError(ExitBadUsage,
                  "name the image format with --format, or give -o a file name (or "
                  "--suffix) ending in " +
                      InWords(Extensions()));
}

// Settles the format and raises the usage errors before any input is read, so a bad combination of
// options converts nothing.
void Export(const ExportOptions& options) {
  const ImageFormat format = ChooseFormat(options);
  if (options.style.transparent && !HasTransparency(format)) {
    throw ToolError(ExitBadUsage, "--transparent needs png or svg; " +
                                      std::string(NameOfFormat(format)) + " has no transparency");
  }
  // The format's name doubles as the default suffix: for PNG, face.txt gives face.png where
  // PlanJobs has to make up the name.
  const std::vector<Job> jobs = PlanJobs(options.files, "." + std::string(NameOfFormat(format)));
  if (IsBinaryFormat(format)) {
    // A loop of its own ahead of RunJobs, so that a refusal for a later job comes before the first
    // one has been written.
    for (const Job& job : jobs) {
      std::string name(NameOfFormat(format));
      // toupper is undefined for negative values, which a plain char may hold, hence the cast to
      // unsigned char.
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      RefuseBinaryOnTerminal(job.output, "a " + name + " image");
    }
  }
  RunJobs(jobs, [&options, format](const Job& job) {
    const Face face = FaceFromInput(ReadText(job.input), FormChoiceNamed(options.from));
    return ExportImage(face, format, options.style, job.output);
  });
}

}  // namespace

void AddExportCommand(CLI::App& app) {
  auto options = std::make_shared<ExportOptions>();
  CLI::App* command = app.add_subcommand("export", "Faces to PNG, PBM, SVG or XBM images");
  AddFiles(*command, options->files, "Face text or packed text");
  AddFrom(*command, options->from);
  AddWholeNumber(*command, "--scale", options->style.scale, 1, MaxScale,
                 "Draw each pixel as an N x N square, N from 1 (the default) to 64");
  AddChoice(*command, "--format", options->format, FormatNames(),
            "The image format (default: from the -o file name or --suffix)");
  command->add_flag("--invert", options->style.invert,
                    "Set pixels white on black instead of black on white");
  command->add_flag("--transparent", options->style.transparent,
                    "Leave the clear pixels transparent (png and svg)");
  command->callback([options] { Export(*options); });
}

}  // namespace ppk::tool
