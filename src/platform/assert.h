// RESORT_ASSERT(cond, msg) catches programmer errors: calls the engine cannot serve, such as a handle
// from another scene or a broken internal count. Bad files and bad input are never asserted; they get
// their own errors. In Debug and sanitizer builds a failed check prints file:line and the message to
// stderr and aborts, so the fault shows where it happens; elsewhere the check compiles to nothing (the
// condition is not evaluated, yet still names its variables, so none reads as unused).
#pragma once

#if !defined(NDEBUG) || defined(RESORT_ASSERTS)
#define RESORT_ASSERTS_ON 1
#else
#define RESORT_ASSERTS_ON 0
#endif

#if RESORT_ASSERTS_ON

#include <cstdio>
#include <cstdlib>

namespace resort::detail {

[[noreturn]] inline void assertFailed(const char* file, int line, const char* cond, const char* msg) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, msg, cond);
    std::fflush(stderr);
    std::abort();
}

}  // namespace resort::detail

#define RESORT_ASSERT(cond, msg) \
    ((cond) ? static_cast<void>(0) : ::resort::detail::assertFailed(__FILE__, __LINE__, #cond, msg))

#else

#define RESORT_ASSERT(cond, msg) static_cast<void>(sizeof(!(cond)) + sizeof(msg))

#endif
