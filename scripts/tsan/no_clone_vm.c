// Preloaded by `scripts/sanitize tsan`. QProcess starts programs with
// clone(CLONE_VM | CLONE_VFORK): the child runs in its parent's memory until
// it execs. clang 14's ThreadSanitizer treats every clone as a fork (it locks
// its state before and resets it in the child), and a child sharing the
// parent's memory resets the parent's state: the parent then hangs or aborts.
// The sanitizer reaches the real clone through the next definition after the
// program's, which is this one: here the child gets a copy of the memory, as
// after fork, and the parent still waits for its exec.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <stdarg.h>
#include <sys/types.h>

typedef int (*clone_function)(int (*)(void *), void *, int, void *, ...);

int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    static clone_function next;
    if (!next)
        next = (clone_function)dlsym(RTLD_NEXT, "clone");

    va_list more;
    va_start(more, arg);
    pid_t *parent_tid = va_arg(more, pid_t *);
    void *tls = va_arg(more, void *);
    pid_t *child_tid = va_arg(more, pid_t *);
    va_end(more);

    // Threads share memory by definition; only processes are changed.
    if ((flags & CLONE_VM) && !(flags & CLONE_THREAD))
        flags &= ~CLONE_VM;
    return next(fn, stack, flags, arg, parent_tid, tls, child_tid);
}
