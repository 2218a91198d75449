#!/usr/bin/env python3
"""Times double-clicks on one small archive: each program unpacks it beside itself on Qt's
offscreen platform, from start to exit, the programs taking turns run by run so that all meet
the same load. A program is a tarnwick build (run as `PROGRAM ARCHIVE`) or "ark" (KDE's Ark in
its batch mode, `ark --batch --autodestination ARCHIVE`). Prints per program the median and the
fastest wall time and the median processor time (user + system of the process and its children,
from wait4), in milliseconds, and the 1-minute load average before and after.

usage: bench/compare_click.py RUNS ARCHIVE PROGRAM...
"""
import os
import shutil
import statistics
import sys
import tempfile
import time


def run_once(argv, folder):
    """Runs argv in folder, output discarded; returns (wall, cpu) in seconds."""
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    started = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        os.chdir(folder)
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 1)
        os.dup2(null, 2)
        os.execvpe(argv[0], argv, environment)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - started
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} failed: {status}")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    runs, archive, programs = int(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3:]
    name = os.path.basename(archive)
    times = {program: [] for program in programs}
    load_before = os.getloadavg()[0]
    with tempfile.TemporaryDirectory() as scratch:
        for _ in range(runs):
            for index, program in enumerate(programs):
                folder = os.path.join(scratch, str(index))
                shutil.rmtree(folder, ignore_errors=True)
                os.makedirs(folder)
                shutil.copy(archive, folder)
                argv = (["ark", "--batch", "--autodestination", name] if program == "ark"
                        else [os.path.abspath(program), name])
                times[program].append(run_once(argv, folder))
    print(f"load average {load_before:.2f} before, {os.getloadavg()[0]:.2f} after; {runs} runs each")
    for program in programs:
        walls = [wall for wall, _ in times[program]]
        cpus = [cpu for _, cpu in times[program]]
        print(f"{program}: median {statistics.median(walls) * 1000:.1f} ms, fastest "
              f"{min(walls) * 1000:.1f} ms, CPU {statistics.median(cpus) * 1000:.1f} ms")


if __name__ == "__main__":
    main()
