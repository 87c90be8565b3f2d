// The divisor of a group's product made from its divisors' inverses,
// against the divisor made from the product alone.
#include "symbols/group_divisor.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

namespace core = ppk::core;

// GroupDivisor of the divisors rs (1 to 256), the inverse taken in their
// order as the stack coder takes it, checked field by field against
// Divisor of their product.
void ExpectSameDivisor(const std::vector<unsigned>& rs) {
  std::uint64_t product = 1;
  double inverse = 1.0;
  for (const unsigned r : rs) {
    product *= r;
    inverse *= core::InverseByByte[r & 0xFFu];
  }
  const core::Divisor plain(product);
  const core::Divisor fast = core::GroupDivisor(product, inverse);
  ASSERT_EQ(fast.value, plain.value);
  ASSERT_EQ(fast.shift, plain.shift);
  ASSERT_EQ(fast.norm, plain.norm);
  ASSERT_EQ(fast.reciprocal, plain.reciprocal) << "product " << product;
}

TEST(GroupDivisor, EveryDivisorAndEveryPair) {
  for (unsigned a = 1; a <= 256; ++a) {
    ExpectSameDivisor({a});
    for (unsigned b = 1; b <= 256; ++b) ExpectSameDivisor({a, b});
  }
}

// Products at and next to powers of two, where the estimate's exponent
// and the reciprocal's last correction are at their edges, and the
// models' own ranges.
TEST(GroupDivisor, EdgeGroups) {
  const std::vector<std::vector<unsigned>> groups = {
      {256, 256, 256, 256, 256, 256, 256, 255},
      {255, 256, 256, 256, 256, 256, 256, 256},
      {256, 256, 256, 256, 256, 256, 256},
      {255, 255, 255, 255, 255, 255, 255, 255},
      {1, 1, 1, 1, 1, 1, 1, 1},
      {2, 4, 8, 16, 32, 64, 128, 256},
      {129, 129, 129, 129, 129, 129, 129, 129},
      {131, 200, 159, 251, 38, 13, 6, 5},
      {3, 3, 3, 3, 3, 3, 3, 3},
      {251, 251, 251, 251, 251, 251, 251, 251},
  };
  for (const auto& group : groups) ExpectSameDivisor(group);
}

// Random groups of two to eight divisors, drawn in turn from all of 1 to
// 256, from the top of that range, from powers of two with a few others
// (products just above and below a power of two), and from small ones.
TEST(GroupDivisor, RandomGroups) {
  std::mt19937_64 rng(13);
  const auto draw = [&rng](int kind) -> unsigned {
    switch (kind) {
      case 0:
        return 1 + static_cast<unsigned>(rng() % 256);
      case 1:
        return 240 + static_cast<unsigned>(rng() % 17);
      case 2:
        return rng() % 8 == 0 ? 255 + static_cast<unsigned>(rng() % 2)
                              : 1u << static_cast<unsigned>(rng() % 9);
      default:
        return 1 + static_cast<unsigned>(rng() % 6);
    }
  };
  for (int round = 0; round < 400000; ++round) {
    const int kind = round % 4;
    const int size = 2 + static_cast<int>(rng() % 7);
    std::vector<unsigned> group;
    for (int i = 0; i < size; ++i) group.push_back(draw(kind));
    std::uint64_t product = 1;
    bool fits = true;
    for (const unsigned r : group) {
      fits = fits && product <= ~std::uint64_t{0} / r;
      product *= r;
    }
    if (!fits) continue;  // eight 256s: no group has that product
    ExpectSameDivisor(group);
  }
}

}  // namespace
