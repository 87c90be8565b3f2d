// Coding the whole symbol stack into the number and the number into text,
// many symbols per pass over the number.
#pragma once

namespace ppk::core {

// Clears the number, codes the stack into it from the top entry down, as
// BigPush would code each entry, and writes it as packed text over buf with
// the number left zero: BigClear, BigPush until the stack is empty, then
// BigWrite. Raises StatusOverflow where one of those BigPush calls would.
void CodeStackAsText(char* buf) noexcept;

}  // namespace ppk::core
