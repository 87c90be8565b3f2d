// export: a face to an image file.
#include <memory>
#include <optional>

#include "command_line.hpp"
#include "commands/commands.hpp"
#include "images.hpp"
#include "tool_error.hpp"

namespace ppk::tool {

namespace {

constexpr int MaxScale = 64;

struct ExportOptions {
  Files files;
  FormChoice from = FormChoice::Detect;
  std::optional<ImageFormat> format;
  int scale = 1;
};

void Export(const ExportOptions& options) {
  std::optional<ImageFormat> format = options.format;
  if (!format) format = FormatOfPath(options.files.output);
  if (!format) {
    throw ToolError(ExitBadUsage,
                    "export: name the image format with --format, or give -o a name ending in "
                    ".png or .pbm");
  }
  const Input input = ReadText(options.files);
  const Face face = FaceFromInput(input, ChooseForm(options.from, input.bytes));
  WriteOutput(options.files.output, ExportImage(face, *format, options.scale));
}

}  // namespace

void AddExportCommand(CLI::App& app) {
  auto options = std::make_shared<ExportOptions>();
  CLI::App* command = app.add_subcommand("export", "A face to a PNG or PBM image");
  AddFiles(*command, options->files, "Face text or packed text");
  AddFrom(*command, options->from);
  command->add_option("--scale", options->scale, "Draw each pixel as an N x N square (default 1)")
      ->check(CLI::Range(1, MaxScale))
      ->option_text("N");
  const std::map<std::string, ImageFormat> formats = {{"png", ImageFormat::Png},
                                                      {"pbm", ImageFormat::Pbm}};
  command->add_option("--format", options->format, "png or pbm (default: from the -o file name)")
      ->transform(CLI::CheckedTransformer(formats, CLI::ignore_case))
      ->option_text("png|pbm");
  command->callback([options] { Export(*options); });
}

}  // namespace ppk::tool
