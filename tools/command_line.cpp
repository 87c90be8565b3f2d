#include "command_line.hpp"

#include <map>

namespace ppk::tool {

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

}  // namespace ppk::tool
