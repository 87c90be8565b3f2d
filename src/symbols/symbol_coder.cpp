#include "symbols/symbol_coder.hpp"

#include "bignum/big_number.hpp"
#include "core/failure.hpp"

namespace ppk::core {

constinit std::array<const Probability*, StackSlots> SymbolStack{};
constinit std::int32_t SymbolCount = 0;

namespace {

constinit std::uint16_t PushRemainder = 0;
constinit std::uint16_t PopRemainder = 0;

bool Owns(const Probability& record, std::uint16_t digit) noexcept {
  return record.offset <= digit && digit < record.offset + record.range;
}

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

}  // namespace ppk::core
