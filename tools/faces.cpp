#include "faces.hpp"

#include <algorithm>
#include <cstdio>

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

bool LooksLikeShortFaceText(std::string_view text) {
  const bool any_digit = std::any_of(text.begin(), text.end(), IsHexDigit);
  const bool only_face_marks = std::all_of(text.begin(), text.end(), [](char c) {
    return !IsPrintingMark(c) || IsHexDigit(c) || IsFaceTextMark(c);
  });
  return any_digit && only_face_marks;
}

}  // namespace

TextForm DetectForm(std::string_view text) {
  if (Pack(text).has_value() || LooksLikeShortFaceText(text)) return TextForm::Face;
  return TextForm::Packed;
}

Face FaceFromInput(const Input& input, TextForm form) {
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
  const std::string line = "pictopak: warning: " + input_name + ": " +
                           std::string(Error(Status::ExcessDigits).message()) + "\n";
  std::fputs(line.c_str(), stderr);
}

std::string DescribeError(const std::string& input_name, const Error& error) {
  return input_name + ": " + std::string(error.message());
}

}  // namespace ppk::tool
