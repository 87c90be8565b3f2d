// Two-limb arithmetic: the 128-bit values, products and divisions that the
// limb passes are built from.
//
// On 64-bit targets whose compiler has a 128-bit integer (x86-64, arm64,
// s390x, ...), Wide is that integer, and its products are single
// instructions. Elsewhere (32-bit targets, and WebAssembly, where clang has
// the type but builds every product from 32-bit pieces through its runtime
// library), or when the build asks for the portable path
// (PICTOPAK_PORTABLE), Wide is the class below, two 64-bit halves with the
// same operators, and MulHigh and MulWide are written out on 32-bit halves. Both
// forms compute the same integers, so every text is the same on every
// platform; only the speed differs.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__SIZEOF_INT128__) && __SIZEOF_POINTER__ >= 8 && !defined(PICTOPAK_PORTABLE)
#define PICTOPAK_NATIVE_WIDE 1
#else
#define PICTOPAK_NATIVE_WIDE 0
#endif

namespace ppk::core {

// A multiplier split once into its 32-bit halves, for the portable
// products of a pass that multiplies many limbs by the same value; or the
// halves of a limb, where a pass loads them apart.
struct HalvedMultiplier {
  std::uint64_t low;
  std::uint64_t high;
  constexpr explicit HalvedMultiplier(std::uint64_t m) noexcept
      : low(m & 0xFFFFFFFFu), high(m >> 32) {}
  constexpr HalvedMultiplier(std::uint64_t lowHalf, std::uint64_t highHalf) noexcept
      : low(lowHalf), high(highHalf) {}
};

// Plain algorithm: a * b = (ah 2^32 + al)(bh 2^32 + bl), four 32-bit
// products added with their carries. The identity is just the distributive
// law; the only care is that no partial sum passes 64 bits. A product of two
// 32-bit values plus two more 32-bit values is at most
// (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1, so the middle column can take the
// low product's carry and one half of the other middle product without a
// carry test: t = al bh + (al bl >> 32) and u = ah bl + (t mod 2^32) both
// fit, and the high limb is ah bh + (t >> 32) + (u >> 32), which fits since
// the whole product does.
constexpr std::uint64_t MulWidePortable(HalvedMultiplier a, HalvedMultiplier b,
                                        std::uint64_t& high) noexcept {
  constexpr std::uint64_t Low32 = 0xFFFFFFFFu;
  const std::uint64_t ll = a.low * b.low;
  const std::uint64_t t = a.low * b.high + (ll >> 32);
  const std::uint64_t u = a.high * b.low + (t & Low32);
  high = a.high * b.high + (t >> 32) + (u >> 32);
  return (u << 32) | (ll & Low32);
}

constexpr std::uint64_t MulWidePortable(std::uint64_t a, HalvedMultiplier b,
                                        std::uint64_t& high) noexcept {
  return MulWidePortable(HalvedMultiplier(a), b, high);
}

constexpr std::uint64_t MulWidePortable(std::uint64_t a, std::uint64_t b,
                                        std::uint64_t& high) noexcept {
  return MulWidePortable(a, HalvedMultiplier(b), high);
}

#if PICTOPAK_NATIVE_WIDE

__extension__ typedef unsigned __int128 Wide;

#else

// An unsigned 128-bit integer as two limbs, with the operators the limb code
// uses. Arithmetic wraps modulo 2^128, as the built-in type's does.
class Wide {
 public:
  constexpr Wide() noexcept = default;
  // Implicit, like the built-in type's conversion from a 64-bit value.
  constexpr Wide(std::uint64_t value) noexcept : high_(0), low_(value) {}  // NOLINT
  constexpr Wide(std::uint64_t high, std::uint64_t low) noexcept : high_(high), low_(low) {}

  constexpr explicit operator std::uint64_t() const noexcept { return low_; }

  friend constexpr bool operator==(const Wide&, const Wide&) noexcept = default;

  friend constexpr Wide operator~(Wide a) noexcept { return {~a.high_, ~a.low_}; }
  friend constexpr Wide operator|(Wide a, Wide b) noexcept {
    return {a.high_ | b.high_, a.low_ | b.low_};
  }
  friend constexpr Wide operator&(Wide a, Wide b) noexcept {
    return {a.high_ & b.high_, a.low_ & b.low_};
  }
  friend constexpr Wide operator+(Wide a, Wide b) noexcept {
    const std::uint64_t low = a.low_ + b.low_;
    return {a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low};
  }
  friend constexpr Wide operator-(Wide a, Wide b) noexcept {
    return {a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_};
  }
  friend constexpr Wide operator*(Wide a, Wide b) noexcept {
    std::uint64_t high = 0;
    const std::uint64_t low = MulWidePortable(a.low_, b.low_, high);
    return {high + a.high_ * b.low_ + a.low_ * b.high_, low};
  }
  friend constexpr Wide operator<<(Wide a, int s) noexcept {
    if (s == 0) return a;
    if (s >= 64) return {a.low_ << (s - 64), 0};
    return {(a.high_ << s) | (a.low_ >> (64 - s)), a.low_ << s};
  }
  friend constexpr Wide operator>>(Wide a, int s) noexcept {
    if (s == 0) return a;
    if (s >= 64) return {0, a.high_ >> (s - 64)};
    return {a.high_ >> s, (a.low_ >> s) | (a.high_ << (64 - s))};
  }
  constexpr Wide& operator|=(Wide b) noexcept { return *this = *this | b; }
  constexpr Wide& operator&=(Wide b) noexcept { return *this = *this & b; }
  friend constexpr bool operator<(Wide a, Wide b) noexcept {
    return a.high_ != b.high_ ? a.high_ < b.high_ : a.low_ < b.low_;
  }
  // Bit by bit: only the tables built at compile time divide two Wides.
  friend constexpr Wide operator/(Wide n, Wide d) noexcept {
    Wide quotient, remainder;
    for (int bit = 127; bit >= 0; --bit) {
      remainder = (remainder << 1) | ((n >> bit) & Wide(1));
      if (!(remainder < d)) {
        remainder = remainder - d;
        quotient = quotient | (Wide(1) << bit);
      }
    }
    return quotient;
  }

 private:
  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
};

#endif

// The high limb of a * b; constexpr, so that tables of reciprocals can be
// made with it at compile time.
constexpr std::uint64_t MulHigh(std::uint64_t a, std::uint64_t b) noexcept {
#if PICTOPAK_NATIVE_WIDE
  return static_cast<std::uint64_t>((static_cast<Wide>(a) * b) >> 64);
#else
  std::uint64_t high = 0;
  MulWidePortable(a, b, high);
  return high;
#endif
}

// a * b as two limbs, the high one in high.
inline std::uint64_t MulWide(std::uint64_t a, std::uint64_t b, std::uint64_t& high) noexcept {
#if PICTOPAK_NATIVE_WIDE
  const Wide p = static_cast<Wide>(a) * b;
  high = static_cast<std::uint64_t>(p >> 64);
  return static_cast<std::uint64_t>(p);
#else
  return MulWidePortable(a, b, high);
#endif
}

// a * b + c as two limbs, the high one in high; it never overflows, since
// (2^64 - 1)^2 + 2^64 - 1 < 2^128. From 32-bit halves, c joins the columns
// of the product (a 32-bit product plus two 32-bit values fits 64 bits), so
// the sum costs no carry test of its own.
inline std::uint64_t MulAddWide(std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                std::uint64_t& high) noexcept {
#if PICTOPAK_NATIVE_WIDE
  const Wide p = static_cast<Wide>(a) * b + c;
  high = static_cast<std::uint64_t>(p >> 64);
  return static_cast<std::uint64_t>(p);
#else
  constexpr std::uint64_t Low32 = 0xFFFFFFFFu;
  const std::uint64_t al = a & Low32, ah = a >> 32;
  const std::uint64_t bl = b & Low32, bh = b >> 32;
  const std::uint64_t ll = al * bl + (c & Low32);
  const std::uint64_t t = al * bh + (ll >> 32) + (c >> 32);
  const std::uint64_t u = ah * bl + (t & Low32);
  high = ah * bh + (t >> 32) + (u >> 32);
  return (u << 32) | (ll & Low32);
#endif
}

}  // namespace ppk::core
