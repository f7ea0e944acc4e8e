# Computes the table of sound_type_pins_test.cpp apart from the engine's code: the note table,
# the voice, the wave cycles, the formula oscillators and the wavetable bank written again
# from their rules, single precision taken by rounding every operation, the library's sines
# through libm. Run by hand: python3 sound_type_pins.py <types, comma separated> <frames>
# prints each type's left output at the frames (the test's pins: all types from 0 to 52,
# 808, 53 and -1 at the test's PIN_FRAMES).
import ctypes, math, struct, sys

libm = ctypes.CDLL("libm.so.6")
for name in ("sinf", "cosf"):
    fn = getattr(libm, name); fn.restype = ctypes.c_float; fn.argtypes = [ctypes.c_float]

def f(x):
    try:
        return struct.unpack('f', struct.pack('f', x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)
def sinf(x): return float(libm.sinf(x))
def cosf(x): return float(libm.cosf(x))
def sqrtf(x): return f(math.sqrt(x))
def trunc_i32(x):  # x86 truncation
    if x != x or not (-2147483649.0 < x < 2147483648.0): return -2147483648
    return int(x)
def to16(x):  # truncate toward zero, keep the low 16 bits
    v = trunc_i32(x) & 0xFFFF
    return v - 65536 if v >= 32768 else v
def crem(a, m):  # remainder of truncating division
    r = abs(a) % abs(m)
    return -r if a < 0 else r
def cdiv(a, m):
    q = abs(a) // abs(m)
    return -q if (a < 0) != (m < 0) else q
def clampi(x, lo, hi): return lo if x < lo else hi if x > hi else x

TURN = f(6.283)
TURN2 = f(39.47609)
NOTE_BASE = [27.5, 29.14, 30.87, 32.7, 34.65, 36.71, 38.89, 41.2, 43.65, 46.25, 49, 51.5]
NOTE = [int(2 ** o * b) for o in range(12) for b in NOTE_BASE]

# ---- instrument ----
FRAMES = 8192
L = [((i * 7919 + 13) % 40009) - 20004 for i in range(FRAMES)]
R = [((i * 104729 + 71) % 39989) - 19994 for i in range(FRAMES)]
for k in range(128):  # chooser selections cycle through 0..6 (k = 0: 0)
    R[128 + k] = 700 + (k % 7) + 7 * ((k * 13) % 50)
for k in range(32):
    R[96 + k] = 700 + (k % 7) + 7 * ((k * 5) % 40)
R[512] = -5207  # the third formula value: -5207 rem 17 = -5
SAMPLE_BYTES = FRAMES * 4
def S(n):
    if n < 0 or n > SAMPLE_BYTES - 2: return 0
    fr, side = divmod(n // 2, 2)
    return L[fr] if side == 0 else R[fr]
def LF(fr): return S(fr * 4)
def RF(fr): return S(fr * 4 + 2)

# ---- wavetable bank, entries computed on demand ----
bank_cache = {}
def bank(i, k, j):
    key = (i, k, j)
    if key in bank_cache: return bank_cache[key]
    c = i % 5; d = i % 7; g = c + d; m = d * (g % 8) + 1
    fcol = f(f(j / 1024.0) * float(c + 1))
    t = f(TURN * fcol)
    u = f(k / 128.0)
    s = 0.0
    for l in range(m):
        q = ((((3 * g + l * g) % 64 + (l * l) % 7 + l % 3) % 64) * i) % 64
        v = f(f(f(q / 8.0) + 1.0) * u)
        a = sinf(f(f(TURN * v) + t))
        b = cosf(f(t - f(f(12.566) * v)))
        s = f(s + f(a - f(fcol * b)))
    val = f(s / float(3 * m))
    val = -1.0 if val < -1.0 else 1.0 if val > 1.0 else val
    bank_cache[key] = val
    return val

# ---- wave cycle ----
class Cycle:
    def __init__(self):
        self.points = [0.0] * 128; self.stored = [0.0] * 128; self.previous = [0.0] * 128
        self.slopes = [0.0] * 128
        self.sre = [0.0] * 65; self.sim = [0.0] * 65
        self.hre = [[0.0] * 65 for _ in range(8)]; self.him = [[0.0] * 65 for _ in range(8)]
        self.history_count = 0; self.last_variant = -1
        self.scratch = 0; self.crossfade = 0; self.curve = 0; self.fade = 1.0; self.fade_step = f(0.3)

SHAPE_STEP = f(0.049085937)
BIN = f(0.049087387)
def finish(c, shape, variant):
    p = c.points
    if shape:
        for i in range(128): p[i] = f(p[i] * sinf(f(float(i) * SHAPE_STEP)))
    if variant != c.last_variant and c.last_variant != -1 and not c.scratch:
        for i in range(128):
            s = c.stored[i]; c.previous[i] = -1.0 if s < -1.0 else 1.0 if s > 1.0 else s
        c.last_variant = variant; c.fade = 0.0
    elif c.last_variant == -1:
        c.fade = 1.0; c.last_variant = variant
    fade = c.fade
    f4 = f(f(f(fade * fade) * fade) * fade) if c.curve else 0.0
    for i in range(128):
        x = p[i]
        if not (x >= -1.0): x = -1.0
        elif x > 1.0: x = 1.0
        prev = c.previous[i]
        if c.crossfade and c.curve:
            x = f(f(fade * f(f(f4 * x) - f(f(1.0 - f4) * prev))) + f(f(1.0 - f4) * prev))
        elif c.crossfade:
            x = f(prev + f(f(x - prev) * fade))
        p[i] = x
        if not c.scratch: c.stored[i] = x
        if i > 0: c.slopes[i] = f(f(p[i] - p[i - 1]) / 128.0)
    c.slopes[0] = c.slopes[127]
    c.fade = min(f(c.fade + c.fade_step), 1.0)
    if c.scratch: c.last_variant = -1

def read_cycle(c, phase):
    x = f(phase - math.floor(phase))
    e = clampi(trunc_i32(f(x * 128.0)), 0, 127)
    g = (e + 1) % 128
    t = f(f(x - f(float(e) / 128.0)) * 128.0)
    td = t
    h00 = 2.0 * td * td * td - 3.0 * td * td + 1.0
    h10 = td * td * td - 2.0 * td * td + td
    h01 = -2.0 * td * td * td + 3.0 * td * td
    h11 = f(f(f(t * t) * t) - f(t * t))
    r = h00 * c.points[e] + h10 * c.slopes[e] + h01 * c.points[g] + f(h11 * c.slopes[g])
    return f(r)

def spectrum_rebuild(c, frame, n):
    mono = []
    for j in range(128):
        s = cdiv(LF(frame + j) + RF(frame + j), 2)
        mono.append(f(f(float(s * 8193)) / 268435456.0))
    for k in range(65):
        sr = 0.0; si = 0.0
        for j in range(128):
            a = f(float(k * j) * BIN)
            sr = f(sr + f(cosf(a) * mono[j]))
            si = f(si - f(sinf(a) * mono[j]))
        c.sre[k] = f(sr / 64.0); c.sim[k] = f(-si / 64.0)
    c.sre[0] = f(c.sre[0] / 2.0); c.sre[64] = f(c.sre[64] / 2.0)
    re, im = c.sre, c.sim
    if n > 1:
        slot = c.history_count % n
        c.hre[slot] = list(c.sre); c.him[slot] = list(c.sim)
        sc = f(1.0 / float(n))
        re = []; im = []
        for k in range(65):
            a = 0.0; b = 0.0
            for s in range(n): a = f(a + c.hre[s][k]); b = f(b + c.him[s][k])
            re.append(f(a * sc)); im.append(f(b * sc))
    c.history_count += 1
    for i in range(128):
        s = 0.0
        for k in range(65):
            a = f(float(k * i) * BIN)
            s = f(s + f(f(cosf(a) * re[k]) + f(sinf(a) * im[k])))
        c.points[i] = s
    finish(c, True, 1000)

def load_column(c, t, col):
    t = clampi(t, 0, 127); col = clampi(col, 0, 1023)
    for i in range(128): c.points[i] = bank(t, i, col)
    finish(c, True, 14)
def load_warped(c, t, col, factor):
    t = clampi(t, 0, 127); col = clampi(col, 0, 1023); factor = abs(factor)
    for i in range(128): c.points[i] = bank(t, clampi(trunc_i32(f(float(i) * factor)), 0, 127), col)
    finish(c, True, 15)
def load_product(c, t1, c1, t2, c2):
    t1 = clampi(t1, 0, 127); t2 = clampi(t2, 0, 127); c1 = clampi(c1, 0, 1023); c2 = clampi(c2, 0, 1023)
    for i in range(128): c.points[i] = f(bank(t1, i, c1) * bank(t2, i, c2))
    finish(c, True, 16)

# filter kernel of build_cycle_from_sample
def make_kernel():
    K = []
    for i in range(128):
        s = 0.0
        for k in range(65):
            w = f(f(float(k) * f(1.0 / 65.0)) * f(1.0 / 65.0))
            a = f(float(k * i) * BIN)
            s = f(s + f(w * f(cosf(a) - sinf(a))))
        K.append(s)
    K2 = [0.0] * 128
    for i in range(128): K2[(i + 32) % 128] = K[i]
    for i in range(64): K2[i] = f(K2[i] * f(0.54 - f(0.46 * cosf(f(f(float(i) * f(6.2831855)) / 64.0)))))
    return K2
KERNEL = None
def build_from_sample(c, frame):
    global KERNEL
    if KERNEL is None: KERNEL = make_kernel()
    acc = [0.0] * 256
    for j in range(128):
        m = f(float(LF(frame + j) + RF(frame + j)) * f(2.0 ** -16))
        for n in range(65): acc[j + n] = f(acc[j + n] + f(m * KERNEL[n]))
    c.points = acc[:128]

# ---- formula builders ----
GROW = f(1.0 + f(1.0 / 1280.0))
def std_params(q1, q2, q3):
    return [f(float(crem(q1, 13)) / 13.0), f(float(crem(q2, 15)) / 15.0), f(float(crem(q3, 17)) / 17.0)]
def lfo_plain(p): return cosf(f(float(p) / 44100.0))
def lfo_1hz(p): return cosf(f(f(TURN * float(p)) / 44100.0))
def lfo_slow(p): return cosf(f(f(f(0.15915963) * float(p)) / 44100.0))
def X1(a, b, c): return f(f(f(f(a - b) - c) - f(f(b - c) - a)) - f(f(c - a) - b))
def X2(a, b, c): return f(f(f(f(a - b) - c) + f(f(b - c) - a)) + f(f(c - a) - b))
def grown(s, g): return [f(s[0] * g), f(s[1] * g), f(s[2] * g)]

def b_ratio(c, p, x, q1, q2, q3):
    a, b, cc = [f(float(abs(q) % 16) / 16.0) for q in (q1, q2, q3)]
    lfo = lfo_plain(p)
    for i in range(128):
        S_ = a / (b + 1.0) + b / (a + 1.0) + b / (cc + 1.0) + a / (cc + 1.0) + cc * b + a * b + cc + b + a
        c.points[i] = sinf(f(S_ / 7.0 * lfo * TURN))
        a, b, cc = f(a * GROW), f(b * GROW), f(cc * GROW)
    finish(c, True, 18)
def b_ratio_drop(c, p, x, q1, q2, q3):
    s = [f(v * TURN) for v in std_params(q1, q2, q3)]
    lfo = lfo_plain(p)
    for i in range(128):
        a, b, cc = s
        S_ = a / (b + 1.0) + b / (a + 1.0) - 4.0 * (a + b + cc) + b / (cc + 1.0) + a / (cc + 1.0) + cc * b + a * b
        c.points[i] = sinf(f(S_ / 13.0 * lfo * TURN))
        s = grown(s, GROW)
    finish(c, True, 19)
def b_sine_cosine(c, p, x, q1, q2, q3):
    s = std_params(q1, q2, q3); lfo = lfo_plain(p)
    for i in range(128):
        Lv = f(f(f(0.2) * X1(*s)) * lfo)
        c.points[i] = f(sinf(f(TURN2 * Lv)) - math.cos(f(f(TURN * 0.5) * Lv)))
        s = grown(s, GROW)
    finish(c, True, 20)
def b_sine_product(c, p, x, q1, q2, q3):
    s = std_params(q1, q2, q3); lfo = lfo_plain(p)
    for i in range(128):
        Lv = f(f(f(0.2) * X1(*s)) * lfo)
        o = sinf(f(TURN2 * Lv)); r = cosf(f(TURN * Lv))
        c.points[i] = f(f(r * o) - f(f(r * r) + f(o * o)))
        s = grown(s, GROW)
    finish(c, True, 21)
def b_scaled_sine_product(c, p, x, q1, q2, q3):
    s = std_params(q1, q2, q3); lfo = lfo_plain(p)
    for i in range(128):
        Lv = f(f(0.2) * X1(*s))
        o = sinf(f(f(f(TURN2 * Lv) * s[0]) * lfo)); r = cosf(f(f(f(TURN * Lv) * s[1]) * lfo))
        c.points[i] = f(f(r * o) - f(f(o * o) - f(r * r)))
        s = grown(s, GROW)
    finish(c, True, 22)
def unit_or_x(v):
    ln = sqrtf(f(f(f(v[0] * v[0]) + f(v[1] * v[1])) + f(v[2] * v[2])))
    if ln < 0.00001: return [1.0, 0.0, 0.0]
    return [f(v[0] / ln), f(v[1] / ln), f(v[2] / ln)]
def rotation(s, lfo):
    x, y, z = unit_or_x(s)
    ang = f(lfo * f(0.004908594)); co = cosf(ang); si = sinf(ang); t = f(1.0 - co)
    m = [[f(f(f(t * x) * x) + co), f(f(f(t * x) * y) - f(si * z)), f(f(f(t * x) * z) + f(si * y))],
         [f(f(f(t * x) * y) + f(si * z)), f(f(f(t * y) * y) + co), f(f(f(t * y) * z) - f(si * x))],
         [f(f(f(t * x) * z) - f(si * y)), f(f(f(t * y) * z) + f(si * x)), f(f(f(t * z) * z) + co)]]
    return m, (x, y, z)
def rot(m, v): return [f(f(f(m[r][0] * v[0]) + f(m[r][1] * v[1])) + f(m[r][2] * v[2])) for r in range(3)]
def start_vec(n):
    x, y, z = n
    return [f(f(z * z) - f(y * y)), f(f(x * z) + f(x * y)), f(f(-x * z) - f(x * y))]
def b_rotation_root(c, p, x_, q1, q2, q3):
    m, n = rotation(std_params(q1, q2, q3), lfo_plain(p)); v = rot(m, start_vec(n))
    for i in range(128):
        c.points[i] = f(f(sqrtf(abs(v[0])) - sqrtf(abs(v[1]))) - sqrtf(abs(v[2]))); v = rot(m, v)
    finish(c, True, 23)
def b_rotation(c, p, x_, q1, q2, q3):
    m, n = rotation(std_params(q1, q2, q3), lfo_plain(p)); v = rot(m, start_vec(n))
    for i in range(128):
        c.points[i] = f(f(v[0] - v[1]) - v[2]); v = rot(m, v)
    finish(c, True, 24)
def b_rotation_walk(c, p, x_, q1, q2, q3):
    m, n = rotation(std_params(q1, q2, q3), lfo_plain(p))
    d = unit_or_x([n[0], -n[2], -n[1]]); q = [1.0, 1.0, 1.0]
    for i in range(128):
        dx, dy, dz = f(d[0] - q[0]), f(d[1] - q[1]), f(d[2] - q[2])
        c.points[i] = sinf(f(TURN * sqrtf(f(f(f(dx * dx) + f(dy * dy)) + f(dz * dz)))))
        q = [f(q[0] + d[0]), f(q[1] + d[1]), f(q[2] + d[2])]; d = rot(m, d)
    finish(c, True, 25)
def absrem(xf, m): return abs(crem(trunc_i32(xf), m))
def b_modular(c, p, x_, q1, q2, q3):
    a, b, cc = std_params(q1, q2, q3); lfo = lfo_plain(p); k = 1.0
    for i in range(128):
        h = i * i; w = f(f(k * lfo) * TURN); w2 = f(w * w)
        A = absrem(f(13.0 * sinf(f(w * a))), 7) + 1
        B = absrem(f(15.0 * sinf(f(w * b))), 5) + 1
        D = 13 * (absrem(f(17.0 * sinf(f(w * cc))), 3) + 1)
        t1 = f(f(cosf(f(w2 * a)) * float(((3 * h + 17 * A) % (13 * B)) % 32)) / 32.0)
        t2 = f(f(cosf(f(w2 * b)) * float(((5 * h + 15 * B) % D) % 64)) / 64.0)
        t3 = f(f(cosf(f(w2 * cc)) * float(((D + 7 * h) % (13 * A)) % 128)) / 128.0)
        c.points[i] = f(f(f(t1 + t2) + t3) * f(0.33333334))
        k = f(k + f(1.0 / 1280.0))
    finish(c, True, 26)
def modular_root(c, q1, q2, q3, lfo, variant):
    a, b, _ = std_params(q1, q2, q3); cc = f(float(crem(q3, 8)) / 8.0); k = 1.0
    for i in range(128):
        h = i * i; w = f(f(k * lfo) * TURN); w2 = f(w * w)
        A = absrem(f(13.0 * sinf(f(w * a))), 3) + 1
        B = absrem(f(15.0 * sinf(f(w * b))), 7) + 1
        D = 13 * (absrem(f(8.0 * sinf(f(w * cc))), 7) + 1)
        t1 = sqrtf(abs(f(f(cosf(f(w2 * b)) * float(((5 * h + 15 * B) % D) % 64)) / 64.0)))
        t2 = f(f(cosf(f(w2 * a)) * float(((3 * h + 8 * A) % (13 * B)) % 32)) / 32.0)
        t3 = f(f(cosf(f(w2 * cc)) * float(((D + 7 * h) % (13 * A)) % 128)) / 128.0)
        c.points[i] = f(f(f(t1 + t2) + t3) * f(0.33333334))
        k = f(k + f(1.0 / 1280.0))
    finish(c, True, variant)
def b_modular_root(c, p, x_, q1, q2, q3): modular_root(c, q1, q2, q3, lfo_1hz(p), 27)
def b_slow_modular_root(c, p, x_, q1, q2, q3): modular_root(c, q1, q2, q3, lfo_slow(p), 28)
def b_remainder(c, p, x, q1, q2, q3):
    s = std_params(q1, q2, q3); lfo = lfo_plain(p); g = f(1.0 + f(x / 128.0))
    for i in range(128):
        Lv = f(f(f(0.2) * X1(*s)) * lfo)
        o = sinf(f(TURN2 * Lv)); r = cosf(f(TURN * Lv))
        t = f(f(r * o) - f(f(r * r) + f(o * o)))
        pt = t
        u = trunc_i32(abs(f(100.0 * o))); n = trunc_i32(f(abs(t) * 1000.0)); sr = trunc_i32(abs(f(100.0 * r)))
        A = n % 777 + 3; u1 = u % (A % 30 + 21); B = sr % (u1 + 3); E = abs(A - B - u1) + 3; D = B * B + u1 * u1 + 3
        if E < D:
            at = trunc_i32(f(float(A) * t))
            pt = f(float(crem(at, D) + crem(at, E)) / float(D + E))
        c.points[i] = pt
        s = grown(s, g)
    finish(c, True, 29)
def b_nested(c, p, x_, q1, q2, q3):
    s = std_params(q1, q2, q3); lfo = lfo_1hz(p)
    for i in range(128):
        Lv = f(f(f(f(0.2) * X1(*s)) * lfo) * TURN)
        c1 = f(math.cos(TURN2 * math.sin(0.777 * Lv))); c2 = f(math.cos(0.555 * Lv)); s1 = f(math.sin(0.333 * Lv))
        c.points[i] = f(f(f(c1 + c2) / 2.0) * s1)
        s = grown(s, GROW)
    finish(c, True, 30)
def b_nested_growth(c, p, x, q1, q2, q3):
    s = std_params(q1, q2, q3); lfo = lfo_1hz(p); g = f(1.0 + f(x / 128.0))
    for i in range(128):
        Lv = f(f(f(f(0.2) * X2(*s)) * lfo) * TURN)
        c.points[i] = f(math.cos(TURN2 * math.sin(0.777 * Lv)) * (math.cos(0.555 * Lv) + math.sin(0.333 * Lv)) / 2.0)
        s = grown(s, g)
    finish(c, True, 31)
def pulse(c, Lv):
    r = math.cos(TURN2 * math.sin(0.777 * Lv)); t = math.cos(0.555 * Lv); v = math.sin(0.333 * Lv)
    W = min(abs(r * (t + v) / 2.0), 1.0)
    n = clampi(trunc_i32(128.0 * W), 0, 128)
    for i in range(128): c.points[i] = f(0.3) if i < n else f(-0.3)
def b_slow_pulse(c, p, x_, q1, q2, q3):
    pulse(c, f(f(f(f(0.2) * X2(*std_params(q1, q2, q3))) * lfo_slow(p)) * TURN)); finish(c, False, 32)
def b_drifting_pulse(c, p, x_, q1, q2, q3):
    pulse(c, f(f(f(f(0.2) * X2(*std_params(q1, q2, q3))) * f(float(p) / 44100.0)) * TURN)); finish(c, False, 33)
def b_pulse(c, p, x_, q1, q2, q3):
    pulse(c, f(f(f(f(0.2) * X2(*std_params(q1, q2, q3))) * lfo_plain(p)) * TURN)); finish(c, False, 34)

# ---- per-frame formulas ----
def terms(p, hz):
    e = min(max(f(f(0.004) * float(p)), 0.0), 1.0); s = f(float(p) / 44100.0); T = f(f(s * hz) * TURN)
    return e, s, T
def finish_value(v, e): return f((-1.0 if v < -1.0 else 1.0 if v > 1.0 else v) * e)
def o_triple(p, hz, q1, q2, q3):
    e, s, T = terms(p, hz); a, b, c = std_params(q1, q2, q3); h = f(3.0 * T)
    m = sinf(f(h * f(f(f(2.0 * c) + a) + f(f(f(c * b) * a)))))
    v = float(f(f(3.0 * sinf(f(f(m * h) + T))) * sinf(T))) * math.sin(f(f(b * T) / 2.0))
    return finish_value(f(v), e)
def o_quint(p, hz, q1, q2, q3):
    e, s, T = terms(p, hz); a, b, c = std_params(q1, q2, q3); h = f(5.0 * T)
    m = sinf(f(f(f(f(f(b * a) * h) + 2.0) * c) + a))
    g = cosf(f(f(f(f(f(a - c) - c) + f(f(c * b) * a))) * h))
    v = float(f(f(4.0 * sinf(f(f(f(m * h) + T) - f(g * h)))) * sinf(T))) * math.sin(f(f(2.0 * c) * T)) * math.sin(f(f(b * T) / 2.0))
    return finish_value(f(v), e)
def o_octave(p, hz, q1, q2, q3):
    e, s, T = terms(p, hz); a, b, c = std_params(q1, q2, q3)
    n = crem(q1 + q2 + q3, 5) + 5
    q = math.sin(f(T / 2.0)); total = 0.0; octave = 1.0
    for j in range(n):
        total += float(f(sqrtf(abs(sinf(f(f(octave * T) + f(f(a + b) * s))))) * s)) * q
        octave = f(octave * 2.0)
    return finish_value(f(total / n), e)
def o_feedback_sine(p, hz, q1, q2, q3):
    e, s, T = terms(p, hz); a, b, c = std_params(q1, q2, q3)
    n = abs(crem(q1 + q2 + q3, 2)) + 3; G = abs(f(a + b))
    H = 1.333 * f(f(a + b) + c) + 1.777 * a * b * c
    u = 0.0; e1 = 1.0; v = 1.0; w = 1.0
    for j in range(n):
        u = f(u + f(sqrtf(f(abs(e1) * G)) * sinf(f(f(w * T) + f(v * s)))))
        w = w * H; e1 = u; v = f(v + f(u * s))
    return finish_value(f(u / float(n)), e)
def o_feedback_product(p, hz, q1, q2, q3):
    e, s, T = terms(p, hz); a, b, c = std_params(q1, q2, q3)
    n = abs(crem(q1 + q2 + q3, 2)) + 2
    H = 0.666 * f(f(a + b) + c) + 1.333 * a * b * c
    u = 0.0; e1 = 1.0; v = 1.0
    for j in range(n):
        vf = f(v)
        u = f(u + f(f(sqrtf(abs(e1)) * cosf(f(f(f(vf * vf) * s) + f(vf * T)))) * sinf(f(f(vf * s) + f(vf * T)))))
        e1 = u; v = v * H
    return finish_value(f(u / float(n)), e)

# ---- the voice ----
N_SMOOTH = {1: 8, 2: 4, 3: 2, 4: 8, 5: 4, 6: 4, 7: 3, 8: 2, 9: 2, 10: 2, 11: 2, 12: 2, 13: 2, 14: 2,
            15: 1, 16: 1, 17: 1, 18: 1, 19: 1, 20: 1, 21: 1, 22: 4, 23: 3, 24: 2, 25: 2, 26: 8, 27: 8, 28: 8,
            29: 4, 30: 4, 31: 4, 32: 4, 33: 4, 34: 4, 35: 4, 36: 8, 37: 4, 38: 4, 39: 4, 40: 2, 41: 2, 42: 2,
            43: 2, 44: 6, 45: 4, 46: 4, 47: 4, 48: 16, 49: 32, 50: 3, 51: 6, 52: 4}
BUILDERS = {13: None, 14: b_ratio_drop, 15: b_sine_cosine, 16: b_sine_product, 17: b_scaled_sine_product,
            18: b_rotation_root, 19: b_rotation, 20: b_rotation_walk, 21: b_modular, 22: b_modular,
            23: b_modular_root, 24: b_slow_modular_root, 25: b_remainder, 26: b_remainder,
            35: b_nested, 36: b_nested_growth, 37: b_slow_pulse, 38: b_pulse, 39: b_drifting_pulse}
GROWTH = {25: f(0.1), 26: f(0.1), 36: f(0.1)}
SET_A = [(b_sine_product, 0.0), (b_scaled_sine_product, 0.0), (b_sine_product, 0.0), (b_remainder, f(0.1)),
         (b_remainder, f(0.3)), (b_remainder, f(0.1)), (b_slow_modular_root, 0.0)]
SET_B = [(b_nested, 0.0), (b_modular, 0.0), (b_modular_root, 0.0), (b_pulse, 0.0), (b_nested_growth, f(0.3)),
         (b_slow_pulse, 0.0), (b_drifting_pulse, 0.0)]
MULT = {27: [1, 1, 1, 2, 3, 5, 0.5], 28: [1, 1, 1, 2, 3, 5, 0.5], 44: [1, 1, 0.5, 2, 3, 2, 0.5],
        46: [1, 1, 0.5, 2, 3, 2, 0.5], 45: [1, 0.5, 1, 2, 3, 0.25, 0.5], 47: [1, 1, 0.5, 2, 3, 2, 1]}
FORMULAS = {48: o_triple, 49: o_quint, 50: o_octave, 51: o_feedback_sine, 52: o_feedback_product}
BANK_RP = {29: (4, 17, 24), 30: (4, 13, 24), 31: (2, 13, 24), 32: (4, 13, 36), 33: (4, 17, 36), 34: (8, 17, 36)}

class Voice:
    pass

def start(v, play_bytes, volume, note, stype, bytes_per_32nd, track):
    v.length = play_bytes // 4; v.remaining = v.length; v.start = 0; v.volume = volume
    v.note = note; v.note_hz = NOTE[note]; v.cur_hz = v.note_hz; v.type = stype; v.track = track
    v.f16 = bytes_per_32nd // 2; v.pos = 0; v.off = 0; v.tick = 0; v.cycles = 0; v.repick = 0
    v.last_phase = 0.0; v.due = 0; v.env = 0.0; v.out = (0, 0); v.done = 0
    v.cycle = Cycle(); v.ring = [0] * 32

def polarity(v, l, r):
    v.out = (to16(l), to16(-r)) if v.track % 2 == 0 else (to16(-l), to16(r))

def smooth(v, s):
    n = N_SMOOTH[v.type]
    v.ring[v.pos % n] = s
    tot = sum(v.ring[:n])
    q = cdiv(tot, n)
    polarity(v, q, q)

def repitch(v, s, W):
    v.cur_hz = NOTE[(abs(s) % W + v.note) % 142]; v.off = -v.pos
    return 0.0

def envelope_step(v):
    fr = v.start + v.pos
    x = f(float(abs(LF(fr)) + abs(RF(fr))) / 65536.0)
    d = abs(f(x - v.env)); d3 = f(f(d * d) * d)
    v.env = f(v.env + d3) if x > v.env else f(v.env - d3)
    v.env = min(max(v.env, 0.0), 1.0)

def cycle_start(v, phase):
    c = v.cycle; t = v.type; pos = v.pos; fr = v.start + v.pos
    q1, q2, q3 = S(514), S(1024), S(2050)
    count = True
    T1 = abs(S(128)) % 128; T2 = abs(S(256)) % 128
    if t in (1, 2, 3):
        K = clampi(cdiv(v.note_hz, 128 if t == 3 else 32), 1, 4096)
        if v.cycles % (K + 1) == 0 or pos == 0: spectrum_rebuild(c, fr, {1: 4, 2: 2, 3: 1}[t])
    elif t in (4, 5, 6, 7):
        hist = {4: 4, 5: 2, 6: 4, 7: 3}[t]
        if pos == 0: spectrum_rebuild(c, fr, hist)
        if v.due:
            v.due = 0
            spectrum_rebuild(c, fr, hist)
            if t >= 6:
                v.repick += 1
                phase = repitch(v, S(256 * v.repick), 12 if t == 6 else 24)
    elif t in (8, 11):
        count = False
        if pos == 0: load_column(c, T1, 0)
        elif crem(RF(fr), 2) == 0:
            load_column(c, T1, v.cycles); v.cycles += 3
        if t == 11: envelope_step(v)
    elif t == 9:
        count = False
        col = 0
        if pos != 0:
            q = fr // 441
            col = ((abs(LF(q)) + abs(RF(q))) // 64) % 1024
        load_column(c, T1, col)
    elif t == 10:
        count = False
        if pos == 0: load_product(c, T1, 0, T2, 1023)
        elif crem(RF(fr), 2) == 0:
            cc = v.cycles; load_product(c, T1, cc, T2, 1023 - cc); v.cycles += 3
    elif t == 12:
        count = False
        envelope_step(v)
        load_column(c, T1, 0 if pos == 0 else trunc_i32(f(v.env * 1024.0)))
    elif t == 13:
        b_ratio(c, pos, 0.0, abs(S(128)), abs(S(258)), abs(S(512)))
    elif t in BUILDERS and BUILDERS[t]:
        BUILDERS[t](c, pos, GROWTH.get(t, 0.0), q1, q2, q3)
    elif t in (27, 28, 44, 45, 46, 47):
        b, g = (SET_A if t <= 28 else SET_B)[chooser_sel(v)]
        b(c, pos, g, q1, q2, q3)
    elif 29 <= t <= 34:
        M, J, W = BANK_RP[t]
        p0 = abs(S(1024 if t in (29, 34) else 512)) % 128
        if pos == 0: load_column(c, p0, 0)
        if v.due:
            v.due = 0
            k = v.repick
            if t in (29, 34): load_column(c, p0, v.cycles)
            elif t == 30: load_column(c, abs(LF(128 + 4 * k)) % 128, 0)
            elif t == 31: load_column(c, abs(LF(128 + 4 * k)) % 128, v.cycles)
            elif t == 32: load_column(c, abs(LF(128 + 4 * k)) % 128, k)
            elif t == 33: load_column(c, abs(RF(128 + 4 * k)) % 128, 4 * k)
            v.repick = (k + 1) % M
            phase = repitch(v, LF((J * v.repick) % 512), W)
    elif t == 40:
        c.scratch = 1; b_rotation_walk(c, pos, 0.0, q1, q2, q3); fac = c.points[32]; c.scratch = 0
        load_warped(c, T1, abs(q1) % 1024, fac)
    elif t == 41:
        vv = clampi(cdiv(v.cycles, 3), 0, 1023)
        c.scratch = 1; load_column(c, abs(q1) % 128, vv // 2); fac = c.points[32]; c.scratch = 0
        load_warped(c, T1, vv, fac)
    elif t == 42:
        vv = clampi(v.cycles, 0, 1023)
        c.scratch = 1; load_column(c, abs(S(258)) % 128, vv // 3)
        fac = sinf(f(f(c.points[32] - c.points[16]) * TURN)); c.scratch = 0
        load_warped(c, abs(S(512)) % 128, vv // 4, fac)
    elif t == 43:
        c.scratch = 1; b_rotation(c, pos, 0.0, S(1026), S(512), S(2050)); fac = c.points[32]; c.scratch = 0
        load_warped(c, T1, (cdiv(v.cycles, 5)) % 1023, fac)
    if count: v.cycles += 1
    return phase

def chooser_sel(v):
    k = v.repick
    base = 386 if v.type == 47 else 514
    sel = abs(S(base + 4 * (k % 128))) % 7
    if k == 0 and v.type in (27, 28, 44, 45): sel %= 3
    return sel

def boundary(v):
    f16 = v.f16; t = v.type
    if t == 4: return f16
    if t in (5, 6, 7): return 2 * f16
    if t in (29, 32, 33, 34): return f16 // 4
    if t in (30, 31): return f16 // 8
    return 0
def repick_period(v):
    f16 = v.f16; t = v.type
    return {27: f16, 28: 2 * f16, 44: 2 * f16, 46: 2 * f16, 45: 4 * f16, 47: 4 * f16}.get(t, 0)

def osc_frame(v):
    t = v.type; c = v.cycle
    hz = float(v.note_hz); pos = v.pos
    if t in (6, 7) or 29 <= t <= 34:
        hz = float(v.cur_hz); pos = v.pos + v.off
    if t in (27, 28, 44, 45, 46, 47):
        if t in (44, 45): c.crossfade = 1; c.curve = 1
        elif t == 46: c.crossfade = 1; c.curve = 0; c.fade_step = f(0.01)
        elif t == 47: c.crossfade = 1; c.curve = 0; c.fade_step = f(0.005)
        hz = f(float(clampi(v.note_hz, 20, 1000)) * f(MULT[t][chooser_sel(v)]))
    P = boundary(v)
    if P > 0 and v.pos % P == 0: v.due = 1
    phase = f(f(float(pos) / 44100.0) * hz)
    if math.floor(v.last_phase) != math.floor(phase) or v.pos == 0:
        phase = cycle_start(v, phase)
    P2 = repick_period(v)
    if P2 > 0 and v.pos % P2 == 0:
        v.repick += 1; v.due = 1
    v.last_phase = phase
    val = read_cycle(c, phase)
    smooth(v, to16(f(val * 32760.0)))
    if t in (11, 12):
        v.out = (to16(f(float(v.out[0]) * v.env)), to16(f(float(v.out[1]) * v.env)))

def frame(v):
    if v.done: return
    v.remaining = v.length - v.pos
    if v.remaining <= 0:
        v.done = 1; v.out = (0, 0); return
    if v.remaining <= 256: g = f(f(float(v.remaining) / 256.0) * v.volume)
    elif v.pos <= 256: g = f(f(float(v.pos) / 256.0) * v.volume)
    else: g = v.volume
    fr = v.start + v.pos
    v.out = (to16(f(float(LF(fr)) * g)), to16(f(float(RF(fr)) * g)))
    t = v.type
    if v.note_hz > 0 and t != 0 and SAMPLE_BYTES > 1024:
        if t == 808:
            if v.pos % 128 == 0:
                build_from_sample(v.cycle, fr); v.cycles += 1
            s = to16(f(v.cycle.points[v.pos % 128] * 32760.0))
            polarity(v, s, s)
        elif 1 <= t <= 47:
            osc_frame(v)
        elif 48 <= t <= 52:
            val = FORMULAS[t](v.pos, float(v.note_hz), S(514), S(1024), S(2050))
            smooth(v, to16(f(val * 32760.0)))
        else:
            m = math.sin(float(f(float(v.pos) / 44100.0)) * v.note_hz * TURN)
            v.out = (to16(v.out[0] * m), to16(v.out[1] * m))
        v.out = (to16(f(float(v.out[0]) * g)), to16(f(float(v.out[1]) * g)))
    v.pos += 1; v.tick += 1

PIN_FRAMES = [int(a) for a in sys.argv[2].split(",")]
def run(stype):
    v = Voice()
    start(v, 4 * 70000, 1.0, 60, stype, 100, 0)
    res = []
    last = max(PIN_FRAMES)
    for i in range(last + 1):
        frame(v)
        if i in PIN_FRAMES: res.append(v.out[0])
    return res

if __name__ == "__main__":
    for t in [int(x) for x in sys.argv[1].split(",")]:
        print(t, " ".join(str(x) for x in run(t)), flush=True)
