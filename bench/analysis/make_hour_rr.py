#!/usr/bin/python3
"""Writes an examination folder whose RR.bfd holds one hour of beats (or HOURS hours), for the
speed comparisons: respiratory (0.25 Hz), Mayer (0.1 Hz) and slow (0.02 Hz) waves around 800 ms,
fixed pseudo-random noise and now and then an ectopic beat (about 4500 beats an hour).
The file is the program's signal file: its text header, then per beat the time (s) and the
interval that ends there (s) as little-endian 32-bit floats.

usage: make_hour_rr.py EXAM_DIR [HOURS]"""
import math
import os
import struct
import sys

exam = sys.argv[1]
hours = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
os.makedirs(exam, exist_ok=True)
header = b"ECG DATA FILE\r\nVersion=1.01\r\nPatient=" + b"Bench" + b"\r\n<DATA>\x00"
seed = 7
records = []
t = 0.0
previous = 0.0
i = 0
while t < hours * 3600000.0:
    seed = (seed * 1103515245 + 12345) % 2**31
    noise = (seed / 2**31 - 0.5) * 40
    s = t / 1000
    rr = (800 + 30 * math.sin(2 * math.pi * 0.25 * s) + 40 * math.sin(2 * math.pi * 0.1 * s) +
          35 * math.sin(2 * math.pi * 0.02 * s) + noise)
    if i % 997 == 500:
        rr = 280  # ectopic beat
    records.append(struct.pack("<ff", t / 1000, (t - previous) / 1000))
    previous = t
    t += rr
    i += 1
with open(os.path.join(exam, "RR.bfd"), "wb") as f:
    f.write(header + b"".join(records))
print("%s: %d beats" % (os.path.join(exam, "RR.bfd"), len(records)))
