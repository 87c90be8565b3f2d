// pictopak: packs face pictures into printable text, unpacks them, shows
// them in a terminal and converts them to and from image files.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "faces.hpp"
#include "images.hpp"
#include "pictopak.hpp"
#include "streams.hpp"
#include "terminal_view.hpp"
#include "tool_error.hpp"

namespace ppk::tool {

namespace {

constexpr int MaxScale = 64;

// Where a command reads and writes, as given on the command line.
struct Files {
  std::string input;   // empty or "-" for standard input
  std::string output;  // empty or "-" for standard output
};

// How a command that takes either form of text was told to read it.
enum class FormChoice { Detect, Face, Packed };

TextForm ChooseForm(FormChoice choice, std::string_view text) {
  switch (choice) {
    case FormChoice::Face:
      return TextForm::Face;
    case FormChoice::Packed:
      return TextForm::Packed;
    case FormChoice::Detect:
      break;
  }
  return DetectForm(text);
}

Input ReadText(const Files& files) { return ReadInput(files.input, TextInputLimit, "1 MiB"); }

void Encode(const Files& files) {
  const Input input = ReadText(files);
  const Result<Packed> packed = Pack(input.bytes);
  if (!packed) throw ToolError(ExitFailure, DescribeError(input.name, packed.error()));
  if (packed->excess_digits) WarnExcessDigits(input.name);
  WriteOutput(files.output, packed->text);
}

void Decode(const Files& files) {
  const Input input = ReadText(files);
  const Result<std::string> text = Unpack(input.bytes);
  if (!text) throw ToolError(ExitFailure, DescribeError(input.name, text.error()));
  WriteOutput(files.output, *text);
}

void Show(const Files& files, FormChoice from, bool ascii) {
  const Input input = ReadText(files);
  const Face face = FaceFromInput(input, ChooseForm(from, input.bytes));
  WriteOutput(files.output, DrawFace(face, ascii ? Glyphs::Ascii : Glyphs::Unicode));
}

void Import(const Files& files, const ImportOptions& options, bool packed) {
  const Input input = ReadInput(files.input, ImageInputLimit, "32 MiB");
  const Face face = ImportImage(input.name, input.bytes, options);
  WriteOutput(files.output, packed ? face.ToPacked() : face.ToText());
}

void Export(const Files& files, FormChoice from, std::optional<ImageFormat> format, int scale) {
  if (!format) format = FormatOfPath(files.output);
  if (!format) {
    throw ToolError(ExitBadUsage,
                    "export: name the image format with --format, or give -o a name ending in "
                    ".png or .pbm");
  }
  const Input input = ReadText(files);
  const Face face = FaceFromInput(input, ChooseForm(from, input.bytes));
  WriteOutput(files.output, ExportImage(face, *format, scale));
}

void AddFiles(CLI::App& command, Files& files, const std::string& input_help) {
  command.add_option("file", files.input, input_help + " to read (standard input if none or -)")
      ->option_text("FILE");
  command.add_option("-o,--output", files.output, "Write to FILE instead of standard output")
      ->option_text("FILE");
}

void AddFrom(CLI::App& command, FormChoice& from) {
  const std::map<std::string, FormChoice> forms = {{"face", FormChoice::Face},
                                                   {"packed", FormChoice::Packed}};
  command
      .add_option("--from", from,
                  "Read the input as face or packed text (default: tell by its content)")
      ->transform(CLI::CheckedTransformer(forms, CLI::ignore_case))
      ->option_text("face|packed");
}

// The first line of a message, so that every error stays on one line.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

int Run(int argc, char** argv) {
  CLI::App app("Packs 48x48 one-bit face pictures into printable text and back.", "pictopak");
  app.set_version_flag("--version", std::string("pictopak ") + PICTOPAK_VERSION_STRING,
                       "Print the version and exit");
  app.require_subcommand(1);

  Files files;
  FormChoice from = FormChoice::Detect;
  bool ascii = false;
  ImportOptions import_options;
  bool packed_output = false;
  std::optional<ImageFormat> format;
  int scale = 1;

  CLI::App* encode = app.add_subcommand("encode", "Face text to packed text");
  AddFiles(*encode, files, "Face text");

  CLI::App* decode = app.add_subcommand("decode", "Packed text to canonical face text");
  AddFiles(*decode, files, "Packed text");

  CLI::App* show = app.add_subcommand("show", "Draw a face in the terminal");
  AddFiles(*show, files, "Face text or packed text");
  AddFrom(*show, from);
  show->add_flag("--ascii", ascii, "Draw with ASCII characters instead of Unicode half blocks");

  CLI::App* import =
      app.add_subcommand("import", "An image (PNG, JPEG, BMP, GIF, PGM, ...) to a face");
  AddFiles(*import, files, "Image");
  CLI::Option* threshold =
      import
          ->add_option("--threshold", import_options.threshold,
                       "Grey levels 0 to N become set pixels (default: chosen from the image)")
          ->check(CLI::Range(0, 255))
          ->option_text("N");
  import
      ->add_flag("--dither", import_options.dither,
                 "Floyd-Steinberg dithering instead of a threshold")
      ->excludes(threshold);
  import->add_flag("--invert", import_options.invert,
                   "Light parts become set pixels instead of dark ones");
  import->add_flag("--packed", packed_output, "Write packed text instead of face text");

  CLI::App* exporter = app.add_subcommand("export", "A face to a PNG or PBM image");
  AddFiles(*exporter, files, "Face text or packed text");
  AddFrom(*exporter, from);
  exporter->add_option("--scale", scale, "Draw each pixel as an N x N square (default 1)")
      ->check(CLI::Range(1, MaxScale))
      ->option_text("N");
  const std::map<std::string, ImageFormat> formats = {{"png", ImageFormat::Png},
                                                      {"pbm", ImageFormat::Pbm}};
  exporter->add_option("--format", format, "png or pbm (default: from the -o file name)")
      ->transform(CLI::CheckedTransformer(formats, CLI::ignore_case))
      ->option_text("png|pbm");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error);  // --help, --version
    throw ToolError(ExitBadUsage, FirstLine(error.what()) + " (see --help)");
  }

  if (encode->parsed()) Encode(files);
  if (decode->parsed()) Decode(files);
  if (show->parsed()) Show(files, from, ascii);
  if (import->parsed()) Import(files, import_options, packed_output);
  if (exporter->parsed()) Export(files, from, format, scale);
  return 0;
}

}  // namespace

}  // namespace ppk::tool

int main(int argc, char** argv) {
  try {
    return ppk::tool::Run(argc, argv);
  } catch (const ppk::tool::ToolError& error) {
    std::fprintf(stderr, "pictopak: %s\n", error.what());
    return error.exit_status();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pictopak: %s\n", error.what());
    return ppk::tool::ExitFailure;
  }
}
