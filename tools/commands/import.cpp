// import: image files to faces.
#include <memory>

#include "command_line.hpp"
#include "commands/commands.hpp"
#include "images.hpp"

namespace ppk::tool {

namespace {

struct ImportCommandOptions {
  Files files;
  ImportOptions image;
  bool packed = false;
};

void Import(const ImportCommandOptions& options) {
  RunJobs(PlanJobs(options.files, options.packed ? ".packed" : ".txt"), [&options](const Job& job) {
    const Input input = ReadInput(job.input, ImageInputLimit, "32 MiB");
    const Face face = ImportImage(input.name, input.bytes, options.image);
    return options.packed ? face.ToPacked() : face.ToText();
  });
}

}  // namespace

void AddImportCommand(CLI::App& app) {
  auto options = std::make_shared<ImportCommandOptions>();
  CLI::App* command =
      app.add_subcommand("import", "Images (PNG, JPEG, GIF, WebP, TIFF, HEIF, PNM) to faces");
  AddFiles(*command, options->files, "Image");
  CLI::Option* threshold =
      command
          ->add_option("--threshold", options->image.threshold,
                       "Grey levels 0 to N become set pixels (default: chosen from the image)")
          ->check(WholeNumberIn(0, 255))
          ->option_text("N");
  command
      ->add_flag("--dither", options->image.dither,
                 "Floyd-Steinberg dithering instead of a threshold")
      ->excludes(threshold);
  command->add_flag("--invert", options->image.invert,
                    "Light parts become set pixels instead of dark ones");
  command->add_flag("--packed", options->packed, "Write packed text instead of face text");
  command->callback([options] { Import(*options); });
}

}  // namespace ppk::tool
