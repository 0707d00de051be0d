#!/usr/bin/python3
"""The scheduler alone, with threads that have no code: who runs next,
the virtual clock and the deadlock report, which the emulated runs count
on to end a run that would otherwise hang."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from guest_threads import (  # noqa: E402
    WAIT_OBJECT_0, WAIT_TIMEOUT, CriticalSection, CriticalSectionWait, Event, GuestDeadlock,
    ObjectWait, Scheduler, Semaphore, SleepWait, Thread)


def scheduler_with(count):
    scheduler = Scheduler()
    for number in range(1, count + 1):
        scheduler.threads.append(Thread(number, 0, 0, 0, 0, 0))
    return scheduler


def block(thread, wait):
    thread.wait = wait
    thread.resume = (0x1001, None)


class SchedulerTest(unittest.TestCase):
    def test_a_ready_thread_runs_after_the_one_that_stopped(self):
        scheduler = scheduler_with(3)
        first, second, third = scheduler.threads
        self.assertIs(scheduler.next_after(first), second)
        self.assertIs(scheduler.next_after(third), first)

    def test_a_wait_that_is_satisfied_wakes_its_thread_with_the_result(self):
        scheduler = scheduler_with(2)
        first, second = scheduler.threads
        event, semaphore = Event(False, False), Semaphore(0, 4)
        block(second, ObjectWait("WaitForMultipleObjects", [(0x100, event), (0x104, semaphore)], False, None))
        first.ended = True
        semaphore.count = 1
        self.assertIs(scheduler.next_after(first), second)
        self.assertEqual(second.resume, (0x1001, WAIT_OBJECT_0 + 1))
        self.assertEqual(semaphore.count, 0)

    def test_the_clock_moves_to_the_earliest_deadline_when_all_wait(self):
        scheduler = scheduler_with(2)
        first, second = scheduler.threads
        block(first, SleepWait(500))
        block(second, ObjectWait("WaitForSingleObject", [(0x100, Event(True, False))], False, 200))
        self.assertIs(scheduler.next_after(first), second)
        self.assertEqual(scheduler.clock_ms, 200)
        self.assertEqual(second.resume, (0x1001, WAIT_TIMEOUT))

    def test_waits_that_nothing_can_end_are_reported_each(self):
        scheduler = scheduler_with(3)
        first, second, third = scheduler.threads
        section = CriticalSection(0x2000)
        section.try_enter(third)
        third.ended = True
        block(first, CriticalSectionWait(section))
        block(second, ObjectWait("WaitForSingleObject", [(0x100, Event(False, False))], False, None))
        scheduler.caller_of = lambda thread: "here"
        with self.assertRaises(GuestDeadlock) as raised:
            scheduler.next_after(first)
        report = str(raised.exception)
        self.assertIn("EnterCriticalSection at 0x2000, held by thread 3 (id 0x100c), ended", report)
        self.assertIn("auto-reset event, not set", report)
        self.assertIn("thread 3 (id 0x100c): ended", report)


if __name__ == "__main__":
    unittest.main()
