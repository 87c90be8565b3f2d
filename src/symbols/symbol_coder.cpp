#include "symbols/symbol_coder.hpp"

#include <limits>

#include "bignum/big_number.hpp"
#include "bignum/limbs.hpp"
#include "frame/failure.hpp"

namespace ppk::core {

constinit std::array<const Probability*, StackSlots> SymbolStack{};
constinit std::int32_t SymbolCount = 0;

namespace {

constinit std::uint16_t PushRemainder = 0;
constinit std::uint16_t PopRemainder = 0;

bool Owns(const Probability& record, std::uint16_t digit) noexcept {
  return record.offset <= digit && digit < record.offset + record.range;
}

// Dividing a 64-bit value by a divisor r from 1 to 256 with a multiplication:
// floor(v / r) = floor(v * m / 2^(64 + s)), with s = ceil(log2 r) and
// m = ceil(2^(64 + s) / r), exactly for every v below 2^64, since
// m * r - 2^(64 + s) < r <= 2^s (Granlund and Montgomery, "Division by
// invariant integers using multiplication", 1994, theorem 4.2). m has 65
// bits; the table keeps m - 2^64.
struct SmallDivisor {
  std::uint64_t magic;
  int shift;
};

constexpr std::array<SmallDivisor, 257> SmallDivisors = [] {
  std::array<SmallDivisor, 257> table{};
  for (int r = 1; r <= 256; ++r) {
    int s = 0;
    while ((1 << s) < r) ++s;
    const Wide power = static_cast<Wide>(1) << (64 + s);
    const Wide m = (power + static_cast<Wide>(r) - 1) / static_cast<Wide>(r);
    table[static_cast<std::size_t>(r)] = {static_cast<std::uint64_t>(m), s};
  }
  return table;
}();

std::uint64_t DivideSmall(std::uint64_t v, const SmallDivisor& d) noexcept {
  const std::uint64_t high = static_cast<std::uint64_t>((static_cast<Wide>(v) * d.magic) >> 64);
  return static_cast<std::uint64_t>((static_cast<Wide>(v) + high) >> d.shift);
}

// The divisor of BigPush: the range's low 8 bits, 0 standing for 256.
std::uint64_t PushDivisor(const Probability* symbol) noexcept {
  const std::uint64_t r = symbol->range & 0xFFu;
  return r == 0 ? 256 : r;
}

// Beyond this many cells a batch could reach the 575-digit quotient at which
// BigPush fails: each push makes N at most 256 N + 255, so within a batch of
// eight the quotient stays below 256^(length + 7).
constexpr int LongestSafeNumber = BigWords - 2 - 7;

}  // namespace

void BigPush(const Probability* symbol) noexcept {
  BigDiv(symbol->range, &PushRemainder);
  BigMul(0);  // 0 stands for 256
  BigAdd(static_cast<std::uint16_t>(PushRemainder + symbol->offset));
}

std::int32_t BigPop(const Probability* group) noexcept {
  BigDiv(0, &PopRemainder);  // 0 stands for 256: takes the lowest digit
  const std::uint16_t digit = PopRemainder;
  // Every group covers 0 to 255, so the walk always ends on a record.
  std::int32_t index = 0;
  while (!Owns(group[index], digit)) {
    ++index;
  }
  BigMul(group[index].range);
  BigAdd(static_cast<std::uint16_t>(digit - group[index].offset));
  return index;
}

// One push makes N floor(N / r) * 256 + c(N mod r), with c(v) = (v + offset)
// mod 256; for any H and L, a push of r * H + L therefore gives 256 * H +
// push(L). Take the next k <= 8 symbols with R, the product of their
// divisors, below 2^64, and write N = R * H + L with L < R. Pushing the k
// symbols one by one gives, by the same step k times,
//   256^k * H + f(L),
// f being the k pushes applied to L alone. Every value f passes through is
// below 256^k * R / (the divisors used so far) <= 2^64, and f(L) < 256^k. So
// one division of the long number by R, the k pushes on a 64-bit L and a
// move by k digits code k symbols, where BigPush makes three passes per
// symbol.
bool CodeStackOnLimbs(Limbs& n, bool& touched) noexcept {
  constexpr int Batch = 8;
  while (SymbolCount > 0) {
    if (ByteLength(n) > LongestSafeNumber) return false;
    std::array<const Probability*, Batch> symbols{};
    std::array<std::uint64_t, Batch> divisors{};
    std::uint64_t product = 1;
    int k = 0;
    for (; k < Batch && k < SymbolCount; ++k) {
      const Probability* symbol = SymbolStack[static_cast<std::size_t>(SymbolCount - 1 - k)];
      const std::uint64_t r = PushDivisor(symbol);
      // Only eight divisors of 256 reach 2^64.
      if (product > std::numeric_limits<std::uint64_t>::max() / r) break;
      product *= r;
      symbols[static_cast<std::size_t>(k)] = symbol;
      divisors[static_cast<std::size_t>(k)] = r;
    }
    std::uint64_t low = product == 1 ? 0 : DivRem(n, Divisor(product));
    touched = touched || n.count > 0;
    for (int i = 0; i < k; ++i) {
      const std::uint64_t r = divisors[static_cast<std::size_t>(i)];
      const std::uint64_t q = DivideSmall(low, SmallDivisors[static_cast<std::size_t>(r)]);
      const std::uint64_t digit =
          (low - q * r + symbols[static_cast<std::size_t>(i)]->offset) & 0xFFu;
      low = (q << 8) | digit;
      touched = touched || low != 0;
    }
    ShiftUpBytes(n, k, low);
    SymbolCount -= k;
  }
  return true;
}

}  // namespace ppk::core
