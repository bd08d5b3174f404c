#!/usr/bin/python3
"""Reference index records for the analysis tests.

An independent re-implementation, in plain Python (standard library only), of the HRV index
record: artefact filter, time-domain indices, histogram, spectrum and bands. Python floats are
doubles; every working value is rounded to a 32-bit float with struct, exactly where the
analysis keeps floats. Writes one <name>.ref file per fixture next to this script:

    [beats]      Rtime (ms, shortest text of the float) and IsBad (0/1), one beat a line
    [record]     the expected index record, one key=value line a line
    [powers]     the spectrum bins as float bit patterns (hex), for ulp-level comparison

Run:  /usr/bin/python3 tests/analysis/reference/make_reference.py
"""
import math
import os
import struct
from decimal import Decimal, ROUND_HALF_UP

HERE = os.path.dirname(os.path.abspath(__file__))


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def f32_bits(v):
    return struct.unpack('<I', struct.pack('<f', v))[0]


def format_index(x):
    x = f32(x)
    if math.isnan(x):
        return 'NAN'
    if math.isinf(x):
        return 'INF' if x > 0 else '-INF'
    q = Decimal('0.1') if x > 1 else Decimal('0.001')
    d = Decimal(x).quantize(q, rounding=ROUND_HALF_UP)
    if d == 0:
        d = abs(d)
    return format(d, 'f')


def round_half_even(v):
    fl = math.floor(v)
    fr = v - fl
    if fr > 0.5:
        return fl + 1
    if fr < 0.5:
        return fl
    return fl if fl % 2 == 0 else fl + 1


def spectrum(data, window):
    """Power spectrum by direct summation, bin by bin, in the defined order."""
    n = len(data)
    data = list(data)
    if window == 1:
        c = f32(2 * math.pi / n)
        for i in range(n):
            data[i] = f32((0.5 - 0.5 * math.cos(c * i)) * (data[i] * 1.633))
    m = n // 2
    step = f32(2 * math.pi / n)
    d = 2.0 / (n * n)
    out = []
    for k in range(m):
        angle = f32(k * step)
        re = 0.0
        im = 0.0
        for j in range(n):
            t = f32(j * angle)
            re = f32(re + math.cos(t) * data[j])
            im = f32(im - math.sin(t) * data[j])
        out.append(f32((re * re + im * im) * d))
    out[0] = f32(out[0] / 2)
    return out


def record(beats):
    """beats: list of (rtime, isbad). Returns (lines, powers)."""
    intervals = []
    for i in range(len(beats) - 1):
        if not beats[i][1]:
            intervals.append(f32(beats[i + 1][0] - beats[i][0]))
    rejected = [False] * len(intervals)
    c = 0
    while c < len(intervals):
        v = intervals[c]
        if v < 300 or v > 1700 or math.isnan(v):
            for j in (c - 1, c, c + 1):
                if 0 <= j < len(intervals):
                    rejected[j] = True
            c += 2
        else:
            c += 1
    x = [v for v, r in zip(intervals, rejected) if not r]
    n = len(x)
    if n < 3:
        return ['Error=Маленькая выборка'], []

    lines = []
    add = lambda k, v: lines.append('%s=%s' % (k, v))
    s = 0.0
    for v in x:
        s = f32(s + v)
    mean = f32(s / n)
    ss = 0.0
    for v in x:
        ss = f32(ss + (v - mean) ** 2)
    stddev = f32(math.sqrt(ss / n))
    pulse = round_half_even(60000 / mean)
    srt = sorted(x)
    k = round_half_even(n * 0.01)
    rmin = srt[k]
    rmax = srt[n - k - 1]
    xr = f32(rmax - rmin)
    if xr == 0:
        xr = 1.0
    cv = f32(stddev / mean * 100)
    ratio = f32(rmax / rmin)
    hist = [0] * 28
    for v in x:
        b = (math.floor(v) - 300) // 50
        hist[min(b, 27)] += 1
    mode = hist.index(max(hist))
    moda = 325.0 + 50 * mode
    amoda = f32(hist[mode] / n * 100)
    stress = f32(amoda * 1000000 / (2 * xr * moda))
    sd = 0.0
    for i in range(n - 1):
        sd = f32(sd + (x[i] - x[i + 1]) ** 2)
    rmssd = f32(math.sqrt(sd / (n - 1)))
    papr = f32(amoda * 1000 / moda)
    ivr = f32(amoda * 1000 / xr)
    vpr = f32(1000000 / (moda * xr))

    add('N', n)
    add('Mean', format_index(mean))
    add('StdDev', format_index(stddev))
    add('Pulse', format_index(pulse))
    add('RMax', format_index(rmax))
    add('RMin', format_index(rmin))
    add('X', format_index(xr))
    add('CV', format_index(cv))
    add('RMax/Rmin', format_index(ratio))
    for b in range(28):
        add('H%d' % (b + 1), format_index(hist[b]))
    add('Moda', format_index(moda))
    add('AModa', format_index(amoda))
    add('IN', format_index(stress))
    add('RMSSD', format_index(rmssd))
    add('PAPR', format_index(papr))
    add('IVR', format_index(ivr))
    add('VPR', format_index(vpr))

    count = n // 2
    fstep = f32(1000 / (n * mean))
    add('FourierCount', count)
    add('FourierStep', format_index(fstep))
    powers = spectrum([f32(v - mean) for v in x], 1)
    hf = lf = vlf = 0.0
    for k in range(count):
        f = f32(k * fstep)
        add('FF%d' % k, format_index(f))
        add('FA%d' % k, format_index(powers[k]))
        if 0.15 <= f <= 0.4:
            hf = f32(hf + powers[k])
        elif 0.04 <= f < 0.15:
            lf = f32(lf + powers[k])
        elif 0.003 <= f < 0.04:
            vlf = f32(vlf + powers[k])
    tp = f32(hf + lf + vlf)
    share = lambda a: f32(a / tp * 100) if tp != 0 else 0.0
    nu = lambda a: f32(a / (tp - vlf) * 100) if tp != vlf else 0.0
    add('HF', format_index(hf))
    add('LF', format_index(lf))
    add('VLF', format_index(vlf))
    add('TP', format_index(tp))
    add('%HF', format_index(share(hf)))
    add('%LF', format_index(share(lf)))
    add('%VLF', format_index(share(vlf)))
    add('%HFnu', format_index(nu(hf)))
    add('%LFnu', format_index(nu(lf)))
    add('LF/HF', format_index(f32(lf / hf) if hf != 0 else 0.0))
    add('IC', format_index(f32((hf + lf) / vlf)) if vlf != 0 else '-')  # no value without VLF
    return lines, powers


class Lcg:
    """A fixed pseudo-random sequence, the same on every Python version."""

    def __init__(self, seed):
        self.state = seed

    def uniform(self):  # [-1, 1)
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % 2 ** 64
        return (self.state >> 11) / 2 ** 52 - 1.0


def beats_from_intervals(intervals, bad=()):
    t = 0.0
    beats = [(t, False)]
    for rr in intervals:
        t = f32(t + rr)
        beats.append((t, False))
    for i in bad:
        beats[i] = (beats[i][0], True)
    return beats


def modulated(count, seed, base=900.0):
    """Respiratory (0.25 Hz), Mayer (0.1 Hz) and slow (0.02 Hz) waves plus noise."""
    rng = Lcg(seed)
    out = []
    t = 0.0
    for _ in range(count):
        s = t / 1000.0
        rr = (base + 25 * math.sin(2 * math.pi * 0.25 * s) + 40 * math.sin(2 * math.pi * 0.1 * s)
              + 30 * math.sin(2 * math.pi * 0.02 * s) + 10 * rng.uniform())
        rr = round(rr, 1)
        out.append(rr)
        t += rr
    return out


def fixtures():
    # Five intervals worked out by hand in the tests: 800, 800, 900, 1000, 900.
    yield 'five_intervals', beats_from_intervals([800, 800, 900, 1000, 900])
    # About ten minutes with artefacts (an ectopic beat with its compensatory pause, a missed
    # beat) and intervals excluded by the user.
    rr = modulated(640, 12345)
    rr[100:102] = [420.0, 1380.0]
    rr[300] = 1850.0
    rr[500] = 250.0
    yield 'ten_minutes', beats_from_intervals(rr, bad=(50, 51, 400, 639))
    # About half an hour: larger sums and arguments, odd count.
    yield 'half_hour', beats_from_intervals(modulated(2001, 777, base=850.0))
    # Equal intervals of 960 ms: 60000 / 960 = 62.5, and an empty spectrum.
    yield 'constant_960', beats_from_intervals([960.0] * 40)
    # Two intervals only.
    yield 'too_few', beats_from_intervals([800.0, 810.0])


def main():
    for name, beats in fixtures():
        lines, powers = record(beats)
        path = os.path.join(HERE, name + '.ref')
        with open(path, 'w', encoding='utf-8', newline='\n') as f:
            f.write('# written by make_reference.py; regenerate rather than edit\n')
            f.write('[beats]\n')
            for rt, bad in beats:
                f.write('%r %d\n' % (rt, 1 if bad else 0))
            f.write('[record]\n')
            for line in lines:
                f.write(line + '\n')
            f.write('[powers]\n')
            for p in powers:
                f.write('%08x\n' % f32_bits(p))
        print('%s: %d beats, %d record lines' % (path, len(beats), len(lines)))


if __name__ == '__main__':
    main()
