#!/usr/bin/env python3
"""Synthesises the program's sound effects as 16-bit mono WAV files.

    gen_sounds.py <output folder>

Each effect is a few enveloped tones written by plain code, so the files are the program's own
and the same on every build.
"""
import math
import os
import struct
import sys
import wave

RATE = 22050
RELEASE_S = 0.004


def tone(freq, seconds, volume=0.6, attack=0.005, decay=None, shape="sine", sweep_to=None):
    """A tone with a short attack and an exponential (or linear) fade to silence."""
    n = int(RATE * seconds)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq if sweep_to is None else freq + (sweep_to - freq) * (i / max(1, n - 1))
        phase += 2 * math.pi * f / RATE
        if shape == "sine":
            s = math.sin(phase)
        elif shape == "square":
            s = 0.6 if math.sin(phase) >= 0 else -0.6
        else:  # a softer, brighter tone: fundamental with two overtones
            s = 0.7 * math.sin(phase) + 0.2 * math.sin(2 * phase) + 0.1 * math.sin(3 * phase)
        env = min(1.0, t / attack) if attack > 0 else 1.0
        if decay is None:
            env *= 1.0 - i / n
        else:
            env *= math.exp(-t / decay)
        env *= min(1.0, (n - i) / (RELEASE_S * RATE))  # ends at silence: no click
        out.append(s * env * volume)
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def mix(*tracks):
    n = max(len(t) for t in tracks)
    return [sum(t[i] for t in tracks if i < len(t)) for i in range(n)]


def seq(*parts):
    out = []
    for p in parts:
        out.extend(p)
    return out


def chord(freqs, seconds, volume=0.5, **kw):
    return mix(*[tone(f, seconds, volume / len(freqs), **kw) for f in freqs])


def alarm(base, pulses, pulse_s, gap_s, shape="square", step=1.0):
    out = []
    f = base
    for _ in range(pulses):
        out.extend(tone(f, pulse_s, 0.5, shape=shape, decay=pulse_s * 1.5))
        out.extend(silence(gap_s))
        f *= step
    return out


C5, E5, G5, A5, C6, E6, G6, A6 = 523.25, 659.25, 783.99, 880.0, 1046.5, 1318.5, 1568.0, 1760.0

EFFECTS = {
    "welcome.wav": seq(tone(C5, 0.14, shape="bell", decay=0.2), tone(E5, 0.14, shape="bell", decay=0.2),
                       tone(G5, 0.14, shape="bell", decay=0.2), tone(C6, 0.45, shape="bell", decay=0.25)),
    "order_success.wav": seq(tone(E6, 0.08, shape="bell", decay=0.08), tone(A6, 0.18, shape="bell", decay=0.1)),
    "sl_hit.wav": seq(tone(440, 0.15, shape="square", decay=0.1), tone(330, 0.3, shape="square", decay=0.15)),
    "tp_hit.wav": seq(tone(G5, 0.09, shape="bell", decay=0.1), tone(C6, 0.09, shape="bell", decay=0.1),
                      chord([E6, G6, 2093.0], 0.5, decay=0.2, shape="bell")),
    "close_order.wav": seq(tone(1200, 0.02, decay=0.01), tone(A5, 0.16, shape="bell", decay=0.07)),
    "close_all.wav": seq(tone(C6, 0.08, shape="bell", decay=0.08), tone(G5, 0.08, shape="bell", decay=0.08),
                         tone(E5, 0.08, shape="bell", decay=0.08), tone(C5, 0.25, shape="bell", decay=0.12)),
    "pip_warning.wav": tone(880, 0.15, shape="square", decay=0.08),
    "stop_out_hit_1.wav": alarm(600, 4, 0.12, 0.05),
    "stop_out_hit_2.wav": alarm(900, 3, 0.18, 0.06, step=0.8),
    "stop_out_hit_3.wav": seq(tone(1000, 0.6, 0.5, shape="square", sweep_to=400, decay=0.5)),
    "stop_out_hit_4.wav": alarm(500, 6, 0.07, 0.04, step=1.1),
    "stop_out_hit_5.wav": seq(chord([220, 233], 0.7, volume=0.8, shape="square", decay=0.4)),
    "stop_out_hit_6.wav": seq(tone(700, 0.25, 0.5, sweep_to=1100, shape="square"),
                              tone(1100, 0.25, 0.5, sweep_to=700, shape="square")),
    "countdown_tick.wav": tone(1000, 0.07, 0.5, decay=0.02),
    "start_work.wav": chord([C5, E5, G5, C6], 0.6, volume=0.7, shape="bell", decay=0.3),
    "psycho_tick.wav": seq(tone(90, 0.09, 0.9, decay=0.04), silence(0.08), tone(80, 0.09, 0.7, decay=0.04)),
}


def write_wav(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    gain = min(1.0, 0.9 / peak)
    frames = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s * gain)) * 32767)) for s in samples)
    tmp = path + ".tmp"
    with wave.open(tmp, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)
    os.replace(tmp, path)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, samples in EFFECTS.items():
        write_wav(os.path.join(out, name), samples)


if __name__ == "__main__":
    main()
