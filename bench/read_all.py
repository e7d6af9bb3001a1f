"""Reads every entry of the containers named through the Python module, as
varnex-tool test converts them: bench/run.sh times it against the tool.
Without containers it only starts and imports the module, the baseline.
With --own-time first it prints, in place of the bytes read, the seconds
of its own work: from just before the opening to just after the container
is closed, without the interpreter's start, the import and the exit."""
import sys
import time

import varnex

own_time = sys.argv[1:2] == ["--own-time"]
containers = sys.argv[2:] if own_time else sys.argv[1:]
if containers:
    start = time.perf_counter()
    with varnex.open(*containers) as c:
        total = sum(len(e.read()) for e in c if e.result != "damaged")
    took = time.perf_counter() - start
    print(f"{took:.6f}" if own_time else total)
