#include "header_field.hpp"

#include <algorithm>

namespace ppk::tool {

namespace {

constexpr bool IsLetter(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr bool IsNameCharacter(char c) noexcept {
  return IsLetter(c) || (c >= '0' && c <= '9') || c == '-';
}

// Where the field that starts at the beginning of `text` ends: at the line
// break before the first line that starts with neither a blank nor a tab.
std::size_t FieldEnd(std::string_view text) {
  std::size_t at = 0;
  while ((at = text.find('\n', at)) != std::string_view::npos) {
    const std::size_t next = at + 1;
    if (next >= text.size() || (text[next] != ' ' && text[next] != '\t')) return at;
    at = next;
  }
  return text.size();
}

}  // namespace

bool IsFieldName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(),
                                      [](char c) { return c >= '!' && c <= '~' && c != ':'; });
}

std::optional<std::string> TakeHeaderFieldValue(std::string& text) {
  if (text.empty() || !IsLetter(text[0])) return std::nullopt;
  const auto name_end = std::find_if_not(text.begin(), text.end(), IsNameCharacter);
  if (name_end == text.end() || *name_end != ':') return std::nullopt;
  std::string name(text.begin(), name_end);
  const std::size_t value_start = name.size() + 1;
  const std::string_view rest = std::string_view(text).substr(value_start);
  text = std::string(rest.substr(0, FieldEnd(rest)));
  return name;
}

std::string HeaderField(std::string_view name, std::string_view packed) {
  return std::string(name) + ":" + std::string(packed);
}

}  // namespace ppk::tool
