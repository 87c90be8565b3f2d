/*
 * Records the failure code, then jumps back into RunGuarded, skipping the remaining stages.
 */
#include "frame/failure.hpp"

namespace ppk::core {

constinit std::int32_t Status = 0;
constinit std::jmp_buf ErrorExit{};

void RaiseFailure(std::int32_t code) noexcept {
  Status = code;
  std::longjmp(ErrorExit, 1);
}

}  // namespace ppk::core
