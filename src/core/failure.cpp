/*
 * Keeps the state of nested guards and ends a failed call by jumping to the innermost one.
 */
#include "core/failure.hpp"

#include <cstdio>
#include <cstdlib>

namespace ppk::core {

constinit std::int32_t Outcome = 0;
constinit std::array<ExitPoint, MaxGuardDepth> ExitPoints{};
constinit int GuardDepth = 0;

void RaiseFailure(std::int32_t code) noexcept {
  Outcome = code;
  if (GuardDepth == 0) {
    std::fputs("pictopak: internal fault: a failure was raised with no exit armed\n", stderr);
    std::abort();
  }
  // RunGuarded raises GuardDepth before arming, so depth 1 uses slot 0; the resumed guard lowers
  // it again.
  std::longjmp(ExitPoints[static_cast<std::size_t>(GuardDepth - 1)].resume, 1);
}

void GuardsTooDeep() noexcept {
  std::fputs("pictopak: internal fault: guarded calls nested too deep\n", stderr);
  std::abort();
}

}  // namespace ppk::core
