#!/usr/bin/env python3
"""A pass of psutil over the processes, reading what a full sampling tick
gives: every process's CPU times, resident memory, thread count, area and
image counts (from its memory maps) and every thread's CPU times.

Usage: bench/psutil_pass.py PASSES [PIDS-FILE]
Prints the processes and threads it met, then each pass's CPU time (user +
system, seconds) like bench/floor's passes.
"""
import sys
import time

import psutil


def sample(process):
    """One process's values; a process that ends or may not be read counts
    as far as it got."""
    threads = 0
    try:
        with process.oneshot():
            process.cpu_times()
            process.memory_info()
            process.num_threads()
            threads = len(process.threads())
        # Areas are the mappings, images the executable files among them.
        maps = process.memory_maps(grouped=False)
        len(maps)
        len({m.path for m in maps if m.path.startswith("/") and "x" in m.perms})
    except (psutil.NoSuchProcess, psutil.AccessDenied, psutil.ZombieProcess):
        pass
    return threads


def main():
    passes = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    wanted = None
    if len(sys.argv) > 2:
        with open(sys.argv[2]) as listing:
            wanted = {int(line) for line in listing if line.strip()}
    pids = [pid for pid in psutil.pids() if wanted is None or pid in wanted]
    processes = [psutil.Process(pid) for pid in pids if psutil.pid_exists(pid)]
    threads = sum(sample(process) for process in processes)
    print(f"processes {len(processes)} threads {threads}")
    for _ in range(passes):
        start = time.process_time()
        for process in processes:
            sample(process)
        print(f"pass {time.process_time() - start:.6f}")


if __name__ == "__main__":
    main()
