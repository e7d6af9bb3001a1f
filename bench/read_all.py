"""Reads every entry of the containers named through the Python module, as
varnex-tool test decodes them: bench/run.sh times it against the tool.
Without containers it only starts and imports the module, the baseline."""
import sys

import varnex

if len(sys.argv) > 1:
    with varnex.open(*sys.argv[1:]) as c:
        total = sum(len(e.read()) for e in c if e.result != "damaged")
    print(total)
