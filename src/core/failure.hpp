// The failure exit: how a stage abandons the top-level call in progress.
#pragma once

#include <array>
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

// Guards nest, each with an exit of its own, innermost last. Within the
// library no guarded call runs inside another (the exports call the stages,
// never each other), so two levels are plenty; the room for eight only
// serves hosts' and tests' own nesting. The exits are static rather than in
// the guard's frame: a jump buffer on the stack made every guarded call
// measurably slower.
inline constexpr int MaxGuardDepth = 8;
extern std::array<ExitPoint, MaxGuardDepth> ExitPoints;
// How many guards are running: 0 when no exit is armed.
extern int GuardDepth;

// Records the failure code in Outcome and resumes at the innermost armed
// exit. With none armed this is a fault in the library itself (every export
// that can reach a failure arms one), and it stops the process with a
// message on stderr rather than jump through a stale buffer.
[[noreturn]] void RaiseFailure(std::int32_t code) noexcept;

// Stops the process with a message: guards nested deeper than MaxGuardDepth.
[[noreturn]] void GuardsTooDeep() noexcept;

// Runs stages with an exit of its own armed, and arms the exit before it
// again afterwards, so guards nest. A failure abandons the rest of the
// stages and this returns normally, so no failure ever reaches the host.
template <class Stages>
void RunGuarded(Stages&& stages) noexcept {
  if (GuardDepth == MaxGuardDepth) GuardsTooDeep();
  ExitPoint& exit = ExitPoints[static_cast<std::size_t>(GuardDepth++)];
  if (setjmp(exit.resume) == 0) {
    stages();
  }
  --GuardDepth;
}

}  // namespace ppk::core
