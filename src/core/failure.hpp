// The failure exit: how a stage abandons the top-level call in progress.
#pragma once

#include <csetjmp>
#include <cstdint>

namespace ppk::core {

// Outcome of the current or most recent top-level call: one of the status
// codes of pictopak.h.
extern std::int32_t Outcome;

// One armed exit: the resume point of a guarded call. A C++ throw would
// allocate its exception object on the heap (__cxa_allocate_exception), and
// the library allocates nothing, so the exit is a setjmp/longjmp pair
// instead. Jumping over the frames between a stage and the guard is well
// defined because none of them holds an object with a non-trivial
// destructor: every stage works on static state and plain locals.
struct ExitPoint {
  std::jmp_buf resume;
};

// The innermost armed exit, or null when no guarded call is running.
extern ExitPoint* ArmedExit;

// Records the failure code in Outcome and resumes at the innermost armed
// exit. With none armed this is a fault in the library itself (every export
// that can reach a failure arms one), and it stops the process with a
// message on stderr rather than jump through a stale buffer.
[[noreturn]] void RaiseFailure(std::int32_t code) noexcept;

// Runs stages with an exit of its own armed, and puts back the exit that was
// armed before, so guards nest. A failure abandons the rest of the stages
// and this returns normally, so no failure ever reaches the host.
template <class Stages>
void RunGuarded(Stages&& stages) noexcept {
  ExitPoint exit;
  ExitPoint* const previous = ArmedExit;
  ArmedExit = &exit;
  if (setjmp(exit.resume) == 0) {
    stages();
  }
  ArmedExit = previous;
}

}  // namespace ppk::core
