#!/usr/bin/env python3
"""Prints median, min and max milliseconds of each command of a hyperfine
JSON export, and the ratio of the first command's median to the second's."""
import json
import statistics
import sys

results = json.load(open(sys.argv[1]))["results"]
medians = []
for r in results:
    times = [t * 1000 for t in r["times"]]
    medians.append(statistics.median(times))
    print("%s: median %.1f ms  min %.1f ms  max %.1f ms  (%d runs)"
          % (r["command"], medians[-1], min(times), max(times), len(times)))
if len(medians) == 2:
    print("ratio of medians, first / second: %.2f" % (medians[0] / medians[1]))
