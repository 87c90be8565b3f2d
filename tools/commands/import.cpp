// import: image files to faces, or with --preview a contact sheet of the
// ways to make one.
#include <charconv>
#include <map>
#include <memory>
#include <string>

#include "command_line.hpp"
#include "commands/commands.hpp"
#include "images.hpp"
#include "import_preview.hpp"
#include "streams.hpp"

namespace ppk::tool {

namespace {

// The options of one import. The values in `image` start from DefaultImportOptions and the command
// line writes over them. `no_detect` is kept apart because whether to detect also depends on other
// options, which the callback combines.
struct ImportCommandOptions {
  Files files;
  ImportOptions image = DefaultImportOptions();
  bool packed = false;
  bool preview = false;
  bool no_detect = false;
};

// Plans the outputs, then turns each image into a preview sheet, packed text or face text. The
// suffix and the conversion test `preview` before `packed` and have to agree, or a file's name
// would not match its contents.
void Import(const ImportCommandOptions& options) {
  const std::string suffix = options.preview ? ".png" : options.packed ? ".packed" : ".txt";
  const std::vector<Job> jobs = PlanJobs(options.files, suffix);
  if (options.preview) {
    // Face text and packed text may go to a terminal; the preview is a PNG and may not. All jobs
    // are checked before the first is converted.
    for (const Job& job : jobs) RefuseBinaryOnTerminal(job.output, "a PNG image");
  }
  RunJobs(jobs, [&options](const Job& job) {
    // Reads through ReadInput with the limit for images, not through ReadText, which applies the
    // text limit and looks for header fields.
    const Input input = ReadInput(job.input, ImageInputLimit, "32 MiB");
    if (options.preview) return PreviewSheet(input.name, input.bytes, options.image);
    const Face face = ImportImage(input.name, input.bytes, options.image);
    return options.packed ? face.ToPacked() : face.ToText();
  });
}

// A whole number at the front of `text`, which it then drops.
bool TakeNumber(std::string_view& text, int& value) {
  // from_chars skips no blanks, accepts a minus but no plus, and reports a number too large for an
  // int as an error. On failure `text` is left as it was.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

// WxH+X+Y (or -X, -Y), as in X11 geometry: the offsets may be negative.
imaging::Rect ParseCrop(const std::string& text) {
  // Reads from the left, with `rest` holding what remains. "400x400+120+30" gives width 400, drops
  // the x, gives height 400, then x = 120 and y = 30, and leaves nothing.
  std::string_view rest = text;
  imaging::Rect rect;
  // Throws and never returns. Its declared return type is there so that each failing test can be
  // written as `return fail();`.
  const auto fail = [&text]() -> imaging::Rect {
    throw CLI::ValidationError("--crop", "\"" + text + "\" is not WxH+X+Y, e.g. 400x400+120+30");
  };
  if (!TakeNumber(rest, rect.width) || rest.empty() || (rest[0] != 'x' && rest[0] != 'X')) {
    return fail();
  }
  rest.remove_prefix(1);
  if (!TakeNumber(rest, rect.height)) return fail();
  // Both offsets are required and follow the same rule, a sign and then digits: "400x400-20+30"
  // gives x = -20 and y = 30.
  for (int* offset : {&rect.x, &rect.y}) {
    if (rest.empty() || (rest[0] != '+' && rest[0] != '-')) return fail();
    const bool negative = rest[0] == '-';
    rest.remove_prefix(1);
    // The sign has been consumed by now, but TakeNumber would accept another minus. Testing for it
    // here refuses "+-5" and "--5".
    if (rest.empty() || rest[0] == '-' || !TakeNumber(rest, *offset)) return fail();
    // The number was read without a sign, so it is at most the largest int and its negative fits
    // too.
    if (negative) *offset = -*offset;
  }
  // Catches what the steps above let through: text after the last offset, and a width or height
  // that is zero or negative, which TakeNumber reads without complaint.
  if (!rest.empty() || rect.width < 1 || rect.height < 1) return fail();
  return rect;
}

}  // namespace

void AddImportCommand(CLI::App& app) {
  auto options = std::make_shared<ImportCommandOptions>();
  // A reference into the shared options, bound below to many of the command's options. It stays
  // valid because the callbacks hold the shared pointer.
  imaging::FaceOptions& face = options->image.face;
  CLI::App* command =
      app.add_subcommand("import", "Images (PNG, JPEG, GIF, WebP, TIFF, HEIF, PNM) to faces");
  AddFiles(*command, options->files, "Image");

  // A function option, since the text needs ParseCrop. It runs during parsing, so the callback at
  // the end can already see whether a crop was set.
  command
      ->add_option_function<std::string>(
          "--crop",
          [options](const std::string& text) {
            options->image.face.framing.crop = ParseCrop(text);
          },
          "Use this rectangle of the image, in its pixels once upright (no face detection)")
      ->option_text("WxH+X+Y");
  // Both spellings of the centre map to the same value. The transformer replaces the word by its
  // value, ignoring case, and refuses words that are not in the map.
  const std::map<std::string, imaging::Gravity> gravities = {
      {"centre", imaging::Gravity::Centre},       {"center", imaging::Gravity::Centre},
      {"north", imaging::Gravity::North},         {"south", imaging::Gravity::South},
      {"east", imaging::Gravity::East},           {"west", imaging::Gravity::West},
      {"northeast", imaging::Gravity::NorthEast}, {"northwest", imaging::Gravity::NorthWest},
      {"southeast", imaging::Gravity::SouthEast}, {"southwest", imaging::Gravity::SouthWest}};
  // The option itself is kept because the gravity field holds a value whether or not the user gave
  // one; its count tells the two apart.
  CLI::Option* gravity =
      command
          ->add_option("--gravity", face.framing.gravity,
                       "Where the square sits in the picture, instead of on the face found")
          ->transform(CLI::CheckedTransformer(gravities, CLI::ignore_case))
          ->option_text("centre|north|south|east|west|northeast|...");
  command->add_flag("--fit", face.framing.fit,
                    "Pad the whole picture to a square with white instead of cutting it");
  command->add_flag("--no-detect", options->no_detect,
                    "Do not look for a face: the centred square (or --gravity)");

  // The "!" makes --no-normalize a negated form of the same flag, setting the field to false.
  command->add_flag("--normalize,!--no-normalize", face.tone.normalize,
                    "Stretch the grey levels to black and white first (default off)");
  command
      ->add_option("--gamma", face.tone.gamma,
                   "Above 1 lightens the mid tones, below 1 darkens them (default 1)")
      ->check(NumberIn(0.05, 20.0))
      ->option_text("G");
  command
      ->add_option("--sharpen", face.tone.sharpen,
                   "Unsharp mask before the threshold, 0 off, about 1 strong (default 0.5)")
      ->check(NumberIn(0.0, 5.0))
      ->option_text("AMOUNT");
  // Kept in a variable so that --dither can exclude it: an image is made into bits by one method
  // or the other.
  CLI::Option* threshold =
      command
          ->add_option("--threshold", face.bits.threshold,
                       "Grey levels 0 to N become set pixels (default: chosen from the image)")
          ->check(WholeNumberIn(0, 255))
          ->option_text("N");
  const std::map<std::string, imaging::DitherMethod> dithers = {
      {"floyd", imaging::DitherMethod::FloydSteinberg},
      {"floyd-steinberg", imaging::DitherMethod::FloydSteinberg},
      {"atkinson", imaging::DitherMethod::Atkinson},
      {"ordered", imaging::DitherMethod::Ordered}};
  command
      ->add_option("--dither", face.bits.dither,
                   "Dithering instead of a threshold: floyd (Floyd-Steinberg), atkinson (keeps "
                   "contrast) or ordered (a regular pattern)")
      ->transform(CLI::CheckedTransformer(dithers, CLI::ignore_case))
      ->option_text("floyd|atkinson|ordered")
      ->excludes(threshold);
  command->add_flag("--invert", face.tone.invert,
                    "Light parts become set pixels instead of dark ones");
  command
      ->add_option("--time-limit", options->image.time_limit,
                   "Give up on an image whose decoding takes longer and go on with the next "
                   "(default 15)")
      ->check(NumberIn(0.01, 3600.0))
      ->option_text("SECONDS");
  // Kept so that --preview can exclude it, as the preview is a PNG and not a face in either text
  // form.
  CLI::Option* packed =
      command->add_flag("--packed", options->packed, "Write packed text instead of face text");
  command
      ->add_flag("--preview", options->preview,
                 "Write a PNG contact sheet of the face in several modes, each labelled with "
                 "its options, instead of the face")
      ->excludes(packed);
  // Detection is decided here and not while parsing, so the order of the options does not matter.
  // Any one of --no-detect, --crop, --gravity and --fit turns it off. The captured `gravity`
  // pointer stays good because the command owns both the option and this callback.
  command->callback([options, gravity] {
    // Framing chosen by hand replaces the detector.
    options->image.detect = !options->no_detect && !options->image.face.framing.crop &&
                            gravity->count() == 0 && !options->image.face.framing.fit;
    Import(*options);
  });
}

}  // namespace ppk::tool
