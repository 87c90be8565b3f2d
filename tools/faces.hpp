// Turning the tool's text input into a face, whichever form it comes in.
#pragma once

#include <string>
#include <string_view>

#include "pictopak.hpp"
#include "streams.hpp"

namespace ppk::tool {

enum class TextForm { Face, Packed };

// How a command that takes either form of text was told to read it.
enum class FormChoice { Detect, Face, Packed };

// Tells face text from packed text. Face text is what holds 576 hexadecimal
// digits as the face reader counts them (no packed text of a face comes
// close: its at most 608 digits are spread over all 94 characters), or what
// holds some hexadecimal digits and otherwise only "x", "X", commas,
// semicolons, braces and non-printing characters, so that a short face text
// is reported as short instead of being decoded as packed text. Everything
// else is packed text, including the empty text.
TextForm DetectForm(std::string_view text);

// Fails with ExitFailure, "no face text in NAME" or "no packed text in
// NAME", when the input holds no digit of that form at all: an empty file
// is a mistake, not the face of all clear pixels.
void RequireDigits(const Input& input, TextForm form);

// The face of a face text or a packed text, in the form chosen or told by
// its content. A bad text fails with ExitFailure; excess digits are
// reported as a warning.
Face FaceFromInput(const Input& input, FormChoice choice);

// The face text packed, failing with ExitFailure on a bad face text and
// warning on excess digits.
std::string PackInput(const Input& input);

// The canonical face text of a packed text, failing with ExitFailure.
std::string UnpackInput(const Input& input);

// The one-line warning for a face text with more than 576 digits.
void WarnExcessDigits(const std::string& input_name);

// "NAME: message" for a failed library call.
std::string DescribeError(const std::string& input_name, const Error& error);

}  // namespace ppk::tool
