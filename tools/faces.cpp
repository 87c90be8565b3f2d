/*
 * Turns input text into a face, or converts between the two text forms, and throws a ToolError
 * naming the input when that fails. PackInput and UnpackInput know their form beforehand, while
 * FaceFromInput may leave DetectForm to settle it from the content. All three call RequireDigits
 * before they have the library read the text for its result, so a blank input is an error.
 */
#include "faces.hpp"

#include <algorithm>

#include "report.hpp"
#include "tool_error.hpp"

namespace ppk::tool {

namespace {

constexpr bool IsHexDigit(char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Printing characters that a face text may hold besides its digits.
constexpr bool IsFaceTextMark(char c) noexcept {
  return c == 'x' || c == 'X' || c == ',' || c == ';' || c == '{' || c == '}';
}

// The characters that are digits of packed text, "!" to "~".
constexpr bool IsPrintingMark(char c) noexcept { return c >= '!' && c <= '~'; }

// Only printing marks are judged, so blanks, line breaks and bytes outside ASCII pass: "0x3F, 0x"
// counts as face text, "0x3G" fails at the G, and "{}" fails for want of a digit.
bool LooksLikeShortFaceText(std::string_view text) {
  const bool any_digit = std::any_of(text.begin(), text.end(), IsHexDigit);
  const bool only_face_marks = std::all_of(text.begin(), text.end(), [](char c) {
    return !IsPrintingMark(c) || IsHexDigit(c) || IsFaceTextMark(c);
  });
  return any_digit && only_face_marks;
}

bool HasDigitOf(std::string_view text, TextForm form) {
  return form == TextForm::Face ? std::any_of(text.begin(), text.end(), IsHexDigit)
                                : std::any_of(text.begin(), text.end(), IsPrintingMark);
}

}  // namespace

TextForm DetectForm(std::string_view text) {
  // Success in Pack is enough, whatever other marks the text holds; the test of the marks decides
  // only for a text that Pack refuses.
  if (Pack(text).has_value() || LooksLikeShortFaceText(text)) return TextForm::Face;
  return TextForm::Packed;
}

void RequireDigits(const Input& input, TextForm form) {
  if (HasDigitOf(input.bytes, form)) return;
  throw ToolError(ExitFailure,
                  std::string(form == TextForm::Face ? "no face text" : "no packed text") + " in " +
                      input.name);
}

std::string PackInput(const Input& input) {
  RequireDigits(input, TextForm::Face);
  const Result<Packed> packed = Pack(input.bytes);
  if (!packed) throw ToolError(ExitFailure, DescribeError(input.name, packed.error()));
  if (packed->excess_digits) WarnExcessDigits(input.name);
  return packed->text;
}

std::string UnpackInput(const Input& input) {
  RequireDigits(input, TextForm::Packed);
  const Result<std::string> text = Unpack(input.bytes);
  if (!text) throw ToolError(ExitFailure, DescribeError(input.name, text.error()));
  return *text;
}

Face FaceFromInput(const Input& input, FormChoice choice) {
  // Without this check DetectForm would call a blank input packed text, and RequireDigits would
  // then complain of that form alone.
  if (choice == FormChoice::Detect && !HasDigitOf(input.bytes, TextForm::Packed)) {
    throw ToolError(ExitFailure, "no face text or packed text in " + input.name);
  }
  const TextForm form = choice == FormChoice::Face     ? TextForm::Face
                        : choice == FormChoice::Packed ? TextForm::Packed
                                                       : DetectForm(input.bytes);
  RequireDigits(input, form);
  if (form == TextForm::Packed) {
    const Result<Face> face = Face::FromPacked(input.bytes);
    if (!face) throw ToolError(ExitFailure, DescribeError(input.name, face.error()));
    return *face;
  }
  const Result<ParsedFace> parsed = Face::FromText(input.bytes);
  if (!parsed) throw ToolError(ExitFailure, DescribeError(input.name, parsed.error()));
  if (parsed->excess_digits) WarnExcessDigits(input.name);
  return parsed->face;
}

void WarnExcessDigits(const std::string& input_name) {
  // Excess digits come as a flag on a successful result, not as an error, so one is built from the
  // status to get its message.
  Warn(input_name + ": " + std::string(Error(Status::ExcessDigits).message()));
}

std::string DescribeError(const std::string& input_name, const Error& error) {
  return input_name + ": " + std::string(error.message());
}

}  // namespace ppk::tool
