"""The guest's threads and what they wait on.

One emulated CPU runs the threads one at a time, each with its own saved
context, stack, TEB, TLS values, last error and errno. A thread gives the
CPU up when it waits on something that is not ready (it is then blocked
on a Wait), when it sleeps or yields, when it ends, and, if the test asks,
after every so many instructions. The clock is virtual: it moves only when
every live thread waits, to the earliest deadline among them; with no
deadline either, nothing can ever wake, which is a deadlock and is
reported with each thread's wait instead of hanging the test.
"""

WAIT_OBJECT_0, WAIT_TIMEOUT, INFINITE = 0, 0x102, 0xFFFFFFFF


class GuestDeadlock(Exception):
    """Every live thread waits on something that no thread can release."""


class Thread:
    def __init__(self, number, teb, stack_low, stack_top, selector, errno_slot):
        self.number = number
        self.id = 0x1000 + 4 * number
        self.teb = teb
        self.tls_array = teb + 0x1000
        self.stack_low, self.stack_top = stack_low, stack_top
        self.selector = selector
        self.errno_slot = errno_slot
        self.context = None       # the CPU state while it does not run
        self.start = None         # (eip, esp) of a thread that has not run yet
        self.resume = None        # (eip, eax): where a stopped stand-in returns
        self.wait = None          # what it is blocked on
        self.suspended = 0
        self.ended = False
        self.exit_code = None
        self.last_error = 0
        self.tls_values = {}

    def __repr__(self):
        return f"thread {self.number} (id {self.id:#x})"

    @property
    def signalled(self):
        return self.ended

    def acquire(self, thread):
        pass

    def describe(self):
        return f"{self!r}, {'ended' if self.ended else 'running'}"


# Waitable kernel objects: each says whether a wait on it is satisfied now
# and takes its part when it is.

class Event:
    def __init__(self, manual_reset, signalled):
        self.manual_reset = manual_reset
        self.signalled = signalled

    def acquire(self, thread):
        if not self.manual_reset:
            self.signalled = False

    def describe(self):
        kind = "manual-reset" if self.manual_reset else "auto-reset"
        return f"{kind} event, {'set' if self.signalled else 'not set'}"


class Semaphore:
    def __init__(self, count, maximum):
        self.count, self.maximum = count, maximum

    @property
    def signalled(self):
        return self.count > 0

    def acquire(self, thread):
        self.count -= 1

    def describe(self):
        return f"semaphore, count {self.count} of {self.maximum}"


class CriticalSection:
    def __init__(self, address):
        self.address = address
        self.owner = None
        self.recursion = 0

    def try_enter(self, thread):
        if self.owner is not None and self.owner is not thread:
            return False
        self.owner = thread
        self.recursion += 1
        return True

    def leave(self, thread):
        if self.owner is not thread:
            return False
        self.recursion -= 1
        if self.recursion == 0:
            self.owner = None
        return True


# Waits: try_complete gives the stand-in's result once the wait is
# satisfied (taking what it waited for), or None; timed_out the result
# when its deadline passes.

class ObjectWait:
    def __init__(self, function, objects, wait_all, deadline):
        self.function = function
        self.objects = objects          # (handle, object)
        self.wait_all = wait_all
        self.deadline = deadline

    def try_complete(self, thread):
        ready = [index for index, (_, waited) in enumerate(self.objects) if waited.signalled]
        if self.wait_all:
            if len(ready) < len(self.objects):
                return None
            for _, waited in self.objects:
                waited.acquire(thread)
            return WAIT_OBJECT_0
        if not ready:
            return None
        self.objects[ready[0]][1].acquire(thread)
        return WAIT_OBJECT_0 + ready[0]

    def timed_out(self):
        return WAIT_TIMEOUT

    def describe(self):
        waited = "; ".join(f"handle {handle:#x}: {value.describe()}" for handle, value in self.objects)
        limit = "for ever" if self.deadline is None else f"until {self.deadline} ms"
        return f"{self.function} ({'all' if self.wait_all else 'any'} of: {waited}), {limit}"


class CriticalSectionWait:
    def __init__(self, section):
        self.section = section
        self.deadline = None

    def try_complete(self, thread):
        return 0 if self.section.try_enter(thread) else None

    def describe(self):
        owner = self.section.owner
        return (f"EnterCriticalSection at {self.section.address:#x}, held by "
                f"{owner.describe() if owner else 'nobody'}")


class LoaderLock(CriticalSection):
    """The loader's own lock: held around every DllMain and TLS callback
    (attach and detach of the process and of each thread), so a thread that
    starts or ends while another holds it waits for it."""

    def __init__(self):
        super().__init__(0)


class LoaderLockWait(CriticalSectionWait):
    def __init__(self, lock, why):
        super().__init__(lock)
        self.why = why

    def describe(self):
        owner = self.section.owner
        return (f"the loader lock, to {self.why}, held by "
                f"{owner.describe() if owner else 'nobody'}")


class NeverStarts:
    """A thread created once ExitProcess has begun: it never runs."""

    deadline = None

    def try_complete(self, thread):
        return None

    def describe(self):
        return "created after ExitProcess began: no thread runs from then on"


class SleepWait:
    def __init__(self, deadline):
        self.deadline = deadline

    def try_complete(self, thread):
        return None

    def timed_out(self):
        return 0

    def describe(self):
        return f"Sleep until {self.deadline} ms"


class Scheduler:
    """Picks the thread that runs next: the live threads in turn, starting
    after the one that stopped, so that a thread that yields lets every
    other ready one run first."""

    def __init__(self):
        self.threads = []
        self.clock_ms = 0
        self.phase = "running"
        self.caller_of = lambda thread: ""  # where a waiting thread's call came from

    def live(self):
        return [thread for thread in self.threads if not thread.ended]

    def next_after(self, current):
        start = self.threads.index(current) + 1 if current in self.threads else 0
        order = self.threads[start:] + self.threads[:start]
        for thread in order:
            if thread.ended or thread.suspended:
                continue
            if thread.wait is None:
                return thread
            result = thread.wait.try_complete(thread)
            if result is not None:
                self._wake(thread, result)
                return thread
        timed = [thread for thread in order if not thread.ended and not thread.suspended
                 and thread.wait is not None and thread.wait.deadline is not None]
        if timed:
            thread = min(timed, key=lambda t: t.wait.deadline)
            self.clock_ms = max(self.clock_ms, thread.wait.deadline)
            self._wake(thread, thread.wait.timed_out())
            return thread
        raise GuestDeadlock(self.report())

    def _wake(self, thread, result):
        eip, _ = thread.resume
        thread.resume = (eip, result)
        thread.wait = None

    def deadline(self, timeout_ms):
        return None if timeout_ms == INFINITE else self.clock_ms + timeout_ms

    def report(self):
        lines = [f"every live thread waits, and nothing can wake any of them ({self.phase}):"]
        for thread in self.threads:
            if thread.ended:
                lines.append(f"  {thread!r}: ended")
            elif thread.suspended:
                lines.append(f"  {thread!r}: suspended")
            else:
                wait = f"{thread.wait.describe()}, called from {self.caller_of(thread)}" if thread.wait else "ready"
                lines.append(f"  {thread!r}: {wait}")
        return "\n".join(lines)
