/*
 * Folds a partly used window back into one number: H is multiplied by the ranges' product one limb
 * up, shifted down by the digits already popped, then x is added.
 */
#include "symbols/symbol_window.hpp"

namespace ppk::core {

void SymbolWindow::FinishWindow(Limbs& n, std::uint64_t x, int high, std::uint64_t product,
                                int pops) noexcept {
  auto& limb = n.limb;
  // With no H to scale, x alone is the whole number.
  if (high == 0) {
    limb[0] = x;
    n.count = x != 0 ? 1 : 0;
    return;
  }
  // H * R, at limbs 1 and up: the array then holds 2^64 * H * R.
  const std::uint64_t carry = MulAddPass(limb.data() + 1, high, product, 0);
  int top = high;
  if (carry != 0) limb[static_cast<std::size_t>(++top)] = carry;
  limb[0] = 0;
  // Down by 8j bits to 256^(8 - j) * H * R.
  const int bits = 8 * pops;
  // Shifting a 64-bit limb by 64 is undefined, so eight pops move whole limbs and zero pops skip
  // the shift.
  if (bits == 64) {
    for (int i = 0; i < top; ++i)
      limb[static_cast<std::size_t>(i)] = limb[static_cast<std::size_t>(i + 1)];
    limb[static_cast<std::size_t>(top)] = 0;
  } else if (bits > 0) {
    for (int i = 0; i < top; ++i) {
      limb[static_cast<std::size_t>(i)] = (limb[static_cast<std::size_t>(i)] >> bits) |
                                          (limb[static_cast<std::size_t>(i + 1)] << (64 - bits));
    }
    limb[static_cast<std::size_t>(top)] >>= bits;
  }
  // Plus x.
  std::uint64_t add = x;
  // A sum below its addend has wrapped, so 1 carries upward; N never grows, so the carry ends
  // within H's limbs.
  for (int i = 0; add != 0; ++i) {
    const std::uint64_t sum = limb[static_cast<std::size_t>(i)] + add;
    add = sum < add ? 1 : 0;
    limb[static_cast<std::size_t>(i)] = sum;
  }
  n.count = top + 1;
  while (n.count > 0 && limb[static_cast<std::size_t>(n.count - 1)] == 0) --n.count;
}

}  // namespace ppk::core
