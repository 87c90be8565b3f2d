// Faces carried in mail and news header fields: a field name, a colon, and
// the packed text, whose lines begin with a blank and so fold as the
// field's continuation lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ppk::tool {

// Whether `name` may name a header field: one or more printing ASCII
// characters other than the colon.
bool IsFieldName(std::string_view name);

// When `text` starts with a header field (a name of letters, digits and
// hyphens starting with a letter, and a colon, at the very start), replaces
// `text` with the field's value (what follows the colon, up to the first
// line that is not a continuation line) and returns the field name.
// Otherwise leaves `text` alone and returns nothing.
std::optional<std::string> TakeHeaderFieldValue(std::string& text);

// The header field `name` holding `packed`: "NAME:" and the packed text.
std::string HeaderField(std::string_view name, std::string_view packed);

}  // namespace ppk::tool
