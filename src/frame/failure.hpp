// The failure exit: how a stage abandons the top-level call in progress.
#pragma once

#include <csetjmp>
#include <cstdint>

namespace ppk::core {

// Outcome of the current or most recent top-level call.
extern std::int32_t Status;

// The resume point of the failure exit. A C++ throw would allocate its
// exception object on the heap (__cxa_allocate_exception), and the library
// allocates nothing, so the exit is a setjmp/longjmp pair instead. Jumping
// over the frames between a stage and the entry point is well defined because
// none of them holds an object with a non-trivial destructor: every stage
// works on static state and plain locals, and nothing needs unwinding.
extern std::jmp_buf ErrorExit;

// Records the failure code in Status and resumes at the armed exit. Only ever
// called while an exit is armed: every export that can reach it arms one.
[[noreturn]] void RaiseFailure(std::int32_t code) noexcept;

// Runs stages with the failure exit armed. A failure abandons the rest of
// them and this returns normally, so no failure ever reaches the host.
template <class Stages>
void RunGuarded(Stages&& stages) noexcept {
  if (setjmp(ErrorExit) == 0) {
    stages();
  }
}

}  // namespace ppk::core
