// pictopak.hpp: a safe C++20 interface over the C functions of pictopak.h.
//
// Header-only: everything here is inline and calls the two C entry points, so
// the shared library keeps exporting its 24 C functions and nothing else.
//
//   auto packed = ppk::Pack(face_text);        // Result<Packed>
//   if (!packed) std::cerr << packed.error().message() << '\n';
//   else if (packed->excess_digits) ...        // warning: digits past the 576th
//   auto text = ppk::Unpack(packed->text);     // Result<std::string>
//
//   ppk::Face face;                            // 48x48 bits, all clear
//   face.Set(10, 20);                          // column 10, row 20
//   std::string packed_face = face.ToPacked(); // cannot fail
//
// Errors. Failures are ordinary results here (a face text with too few digits,
// a packed text whose number is too large), so they come back as values, not
// exceptions: Result<T> holds either a T or an Error. Where the standard
// library has std::expected (C++23), Result<T> is std::expected<T, Error>;
// elsewhere it is a small class of this header with the same members
// (has_value, operator bool, *, ->, value, value_or, error), so code written
// against one compiles against the other. Check a Result before reading its
// value: value() on an error throws (std::bad_expected_access<Error>, or
// ppk::BadResultAccess with the fallback class; std::abort without exceptions).
//
// The warning StatusExcessDigits (face text with more than 576 digits, of
// which the first 576 were used) is not an error: the call succeeds and sets
// `excess_digits` in its result.
//
// Buffers. Every call copies its input into a buffer of its own, sized from
// the input (its length plus the NUL, and never less than the 625 or 1057
// bytes the C functions need), so no input of any length overflows anything.
// The C functions read up to the first NUL; a string_view may hold NULs, and
// they are removed from the copy. Both texts skip every character that is not
// a digit, so this treats a NUL exactly like any other skipped character.
//
// Threads. The library keeps its state in process-wide storage, so calls must
// not overlap. Every call in this header holds one process-wide mutex while it
// is inside the library, which makes them safe to use from many threads. The
// lock only covers callers that go through this header: a direct C call from
// elsewhere in the process is not serialised with them unless it runs inside
// WithLibraryLock(). The mutex is an inline function's static, shared by every
// translation unit of one program or shared object; a shared object built with
// hidden visibility has a mutex of its own, and calls from two such objects
// are then not serialised with each other.
#ifndef PICTOPAK_HPP
#define PICTOPAK_HPP

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <version>

#if defined(__cpp_lib_expected) && __cpp_lib_expected >= 202202L
#include <expected>
#endif
#if defined(__cpp_exceptions)
#include <exception>
#endif

#include "pictopak.h"

namespace ppk {

// The outcome of a call; the values are those of the C statuses.
enum class Status : std::int32_t {
  Ok = StatusOk,
  ExcessDigits = StatusExcessDigits,
  MissingDigits = StatusMissingDigits,
  Overflow = StatusOverflow,
};

// A failed call: MissingDigits from reading face text, Overflow from reading
// packed text.
class Error {
 public:
  constexpr explicit Error(Status status) noexcept : status_(status) {}

  constexpr Status status() const noexcept { return status_; }

  // One line naming the problem, without a trailing newline.
  constexpr std::string_view message() const noexcept {
    switch (status_) {
      case Status::Ok:
        return "no error";
      case Status::ExcessDigits:
        return "more than 576 hexadecimal digits; the first 576 were used";
      case Status::MissingDigits:
        return "too few hexadecimal digits: a face needs 576";
      case Status::Overflow:
        return "packed text too long: its number needs more than 576 base-256 digits";
    }
    return "unknown status";
  }

  friend constexpr bool operator==(const Error&, const Error&) noexcept = default;

 private:
  Status status_;
};

#if defined(__cpp_lib_expected) && __cpp_lib_expected >= 202202L

template <class T>
using Result = std::expected<T, Error>;
using Unexpected = std::unexpected<Error>;

#else

// Wraps an Error on its way into a Result, as std::unexpected does.
class Unexpected {
 public:
  constexpr explicit Unexpected(Error error) noexcept : error_(error) {}
  constexpr const Error& error() const noexcept { return error_; }

 private:
  Error error_;
};

#if defined(__cpp_exceptions)
// Thrown by Result::value() when the Result holds an error.
class BadResultAccess : public std::exception {
 public:
  explicit BadResultAccess(Error error) noexcept : error_(error) {}
  const char* what() const noexcept override { return "ppk::Result holds an error"; }
  const Error& error() const noexcept { return error_; }

 private:
  Error error_;
};
#endif

// Either a value or an Error; the subset of std::expected that this header
// and its callers need.
template <class T>
class [[nodiscard]] Result {
 public:
  constexpr Result(const T& value) : state_(std::in_place_index<0>, value) {}
  constexpr Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
  constexpr Result(const Unexpected& failure) : state_(std::in_place_index<1>, failure.error()) {}

  constexpr bool has_value() const noexcept { return state_.index() == 0; }
  constexpr explicit operator bool() const noexcept { return has_value(); }

  // Preconditions: has_value() for these four, !has_value() for error().
  constexpr T& operator*() & noexcept { return *std::get_if<0>(&state_); }
  constexpr const T& operator*() const& noexcept { return *std::get_if<0>(&state_); }
  constexpr T&& operator*() && noexcept { return std::move(*std::get_if<0>(&state_)); }
  constexpr T* operator->() noexcept { return std::get_if<0>(&state_); }
  constexpr const T* operator->() const noexcept { return std::get_if<0>(&state_); }
  constexpr const Error& error() const noexcept { return *std::get_if<1>(&state_); }

  constexpr T& value() & {
    CheckValue();
    return **this;
  }
  constexpr const T& value() const& {
    CheckValue();
    return **this;
  }
  constexpr T&& value() && {
    CheckValue();
    return std::move(**this);
  }

  template <class U>
  constexpr T value_or(U&& fallback) const& {
    return has_value() ? **this : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  constexpr void CheckValue() const {
    if (has_value()) return;
#if defined(__cpp_exceptions)
    throw BadResultAccess(error());
#else
    std::abort();
#endif
  }

  std::variant<T, Error> state_;
};

#endif

// The mutex that serialises every call of this header into the library.
inline std::mutex& LibraryMutex() noexcept {
  static std::mutex mutex;
  return mutex;
}

// Runs `calls` while holding the library's mutex and returns what it returns.
// Use it for direct calls of the C functions that must not overlap with the
// calls of this header.
template <class Calls>
decltype(auto) WithLibraryLock(Calls&& calls) {
  const std::scoped_lock lock(LibraryMutex());
  return std::forward<Calls>(calls)();
}

// Packed text, and whether the face text had digits past the 576th.
struct Packed {
  std::string text;
  bool excess_digits = false;

  friend bool operator==(const Packed&, const Packed&) = default;
};

namespace detail {

// A writable, NUL-terminated copy of text for a C function that needs at
// least `minimum` bytes. NULs are left out: the C functions would stop at
// the first, and both texts skip every other non-digit anyway.
inline std::string MakeBuffer(std::string_view text, std::size_t minimum) {
  std::string buf;
  buf.reserve(std::max(text.size() + 1, minimum));
  std::remove_copy(text.begin(), text.end(), std::back_inserter(buf), '\0');
  buf.resize(std::max(buf.size() + 1, minimum), '\0');
  return buf;
}

// Cuts a buffer back to the NUL-terminated text at its start.
inline void TrimToText(std::string& buf) { buf.resize(buf.find('\0')); }

inline Unexpected Failure(std::int32_t status) noexcept {
  return Unexpected(Error(static_cast<Status>(status)));
}

}  // namespace detail

// Packs a face text: 576 hexadecimal digits, read as leniently as pictopak()
// reads them. Fails with Status::MissingDigits.
[[nodiscard]] inline Result<Packed> Pack(std::string_view face_text) {
  std::string buf = detail::MakeBuffer(face_text, PICTOPAK_PACKED_MAX);
  const std::int32_t status = WithLibraryLock([&buf] { return ::pictopak(buf.data()); });
  if (status < 0) return detail::Failure(status);
  detail::TrimToText(buf);
  return Packed{std::move(buf), status == StatusExcessDigits};
}

// Unpacks a packed text into the canonical face text: 48 lines of
// "0xHHHH,0xHHHH,0xHHHH," and a newline. Fails with Status::Overflow.
[[nodiscard]] inline Result<std::string> Unpack(std::string_view packed_text) {
  std::string buf = detail::MakeBuffer(packed_text, PICTOPAK_FACE_TEXT_SIZE);
  const std::int32_t status = WithLibraryLock([&buf] { return ::unpictopak(buf.data()); });
  if (status < 0) return detail::Failure(status);
  detail::TrimToText(buf);
  return buf;
}

struct ParsedFace;

// A 48x48 one-bit picture; a set pixel is ink. Pixels are addressed by
// column (0 at the left) and row (0 at the top). Coordinates outside the
// picture read as clear, and setting them does nothing, so drawing code may
// run over the edges.
class Face {
 public:
  static constexpr int Side = 48;

  constexpr Face() noexcept = default;

  constexpr bool Get(int column, int row) const noexcept {
    return Inside(column, row) && ((rows_[row] >> Shift(column)) & 1) != 0;
  }

  constexpr void Set(int column, int row, bool set = true) noexcept {
    if (!Inside(column, row)) return;
    const std::uint64_t bit = std::uint64_t{1} << Shift(column);
    rows_[row] = set ? rows_[row] | bit : rows_[row] & ~bit;
  }

  friend constexpr bool operator==(const Face&, const Face&) noexcept = default;

  // The canonical face text: 48 lines of "0xHHHH,0xHHHH,0xHHHH," and a
  // newline, 1056 characters.
  std::string ToText() const;

  // Reads a face text with the library's own reader, so it accepts exactly
  // what Pack() accepts. Fails with Status::MissingDigits.
  [[nodiscard]] static Result<ParsedFace> FromText(std::string_view face_text);

  // The packed text of the face. Cannot fail: the canonical text always has
  // its 576 digits.
  std::string ToPacked() const { return Pack(ToText()).value().text; }

  // Unpacks a packed text. Fails with Status::Overflow.
  [[nodiscard]] static Result<Face> FromPacked(std::string_view packed_text);

 private:
  static constexpr int GroupsPerRow = 3;
  static constexpr int DigitsPerGroup = 4;
  static constexpr int GroupLength = 7;  // "0xHHHH,"
  static constexpr int LineLength = 22;  // three groups and a newline
  static constexpr std::string_view HexAlphabet = "0123456789ABCDEF";

  static constexpr bool Inside(int column, int row) noexcept {
    return column >= 0 && column < Side && row >= 0 && row < Side;
  }
  // Column 0 is the most significant of a row's 48 bits, as in the text.
  static constexpr int Shift(int column) noexcept { return Side - 1 - column; }

  // Reads the canonical text that the library writes.
  static constexpr Face FromCanonical(std::string_view text) noexcept {
    Face face;
    for (int row = 0; row < Side; ++row) {
      std::uint64_t bits = 0;
      for (int group = 0; group < GroupsPerRow; ++group) {
        const auto start = static_cast<std::size_t>(row * LineLength + group * GroupLength + 2);
        for (std::size_t i = 0; i < DigitsPerGroup; ++i) {
          bits = (bits << 4) | HexAlphabet.find(text[start + i]);
        }
      }
      face.rows_[row] = bits;
    }
    return face;
  }

  // Row y's 48 bits in the low bits of rows_[y].
  std::array<std::uint64_t, Side> rows_{};
};

// A face read from face text, and whether the text had digits past the 576th.
struct ParsedFace {
  Face face;
  bool excess_digits = false;

  friend bool operator==(const ParsedFace&, const ParsedFace&) = default;
};

inline std::string Face::ToText() const {
  std::string text;
  text.reserve(Side * LineLength);
  for (int row = 0; row < Side; ++row) {
    for (int group = 0; group < GroupsPerRow; ++group) {
      text += "0x";
      for (int i = 0; i < DigitsPerGroup; ++i) {
        const int shift = Side - 4 * (group * DigitsPerGroup + i + 1);
        text += HexAlphabet[(rows_[row] >> shift) & 0xF];
      }
      text += ',';
    }
    text += '\n';
  }
  return text;
}

inline Result<ParsedFace> Face::FromText(std::string_view face_text) {
  // Packing reads the text with the library's reader and reports its status;
  // unpacking the result gives the canonical text of the picture it read.
  std::string buf = detail::MakeBuffer(face_text, PICTOPAK_FACE_TEXT_SIZE);
  const std::int32_t status = WithLibraryLock([&buf] {
    const std::int32_t read = ::pictopak(buf.data());
    return read < 0 ? read : (::unpictopak(buf.data()) < 0 ? StatusOverflow : read);
  });
  if (status < 0) return detail::Failure(status);
  return ParsedFace{FromCanonical(buf), status == StatusExcessDigits};
}

inline Result<Face> Face::FromPacked(std::string_view packed_text) {
  Result<std::string> text = Unpack(packed_text);
  if (!text) return Unexpected(text.error());
  return FromCanonical(*text);
}

}  // namespace ppk

#endif  // PICTOPAK_HPP
