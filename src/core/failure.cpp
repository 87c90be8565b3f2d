#include "core/failure.hpp"

#include <cstdio>
#include <cstdlib>

namespace ppk::core {

constinit std::int32_t Outcome = 0;
constinit ExitPoint* ArmedExit = nullptr;

void RaiseFailure(std::int32_t code) noexcept {
  Outcome = code;
  if (ArmedExit == nullptr) {
    std::fputs("pictopak: internal fault: a failure was raised with no exit armed\n", stderr);
    std::abort();
  }
  std::longjmp(ArmedExit->resume, 1);
}

}  // namespace ppk::core
