// Turning the tool's text input into a face, whichever form it comes in.
#pragma once

#include <string>
#include <string_view>

#include "pictopak.hpp"
#include "streams.hpp"

namespace ppk::tool {

enum class TextForm { Face, Packed };

// Tells face text from packed text. Face text is what holds 576 hexadecimal
// digits as the face reader counts them (no packed text of a face comes
// close: its at most 608 digits are spread over all 94 characters), or what
// holds some hexadecimal digits and otherwise only "x", "X", commas,
// semicolons, braces and non-printing characters, so that a short face text
// is reported as short instead of being decoded as packed text. Everything
// else is packed text, including the empty text.
TextForm DetectForm(std::string_view text);

// The face of a face text or a packed text. A bad text fails with
// ExitFailure; excess digits are reported as a warning on standard error.
Face FaceFromInput(const Input& input, TextForm form);

// The one-line warning for a face text with more than 576 digits.
void WarnExcessDigits(const std::string& input_name);

// "NAME: message" for a failed library call.
std::string DescribeError(const std::string& input_name, const Error& error);

}  // namespace ppk::tool
