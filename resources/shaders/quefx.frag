#version 330 compatibility
#extension GL_ARB_explicit_uniform_location : require
// Fragment program: the vertex colour, optionally textured by unit 0, then the colour
// treatment chosen by "prog", then greying and darkening.
// Built as it stands, every treatment is compiled in and "prog" picks one at run time. The
// set-up also builds it with "#define FAMILY n" after the first line: then only the family
// of treatments whose first value is n is compiled in (0: none), so a pixel pays for that
// family's samples alone; "prog" still picks within the family.
// Every uniform has a fixed location, so it has the same one in each program that links
// this shader (the vertex program uses 10 and up).

layout(location = 0) uniform int texEnable;
layout(location = 1) uniform int greyEnable;
layout(location = 2) uniform int darkEnable;
layout(location = 3) uniform int prog;
layout(location = 4) uniform float l_f0;
layout(location = 5) uniform float l_f1;
layout(location = 6) uniform sampler2D tn0;   // unit 0, the active texture
layout(location = 7) uniform sampler2D tnrt;  // unit 1, the real-time texture
layout(location = 8) uniform sampler2D tn1;   // unit 2
layout(location = 9) uniform sampler2D tn2;   // unit 3

#ifdef FAMILY
#define HAS(f) (FAMILY == f)
#else
#define HAS(f) 1
#endif

vec4 col;

float rgb_sum() { return col.r + col.g + col.b; }

void grey() { col.rgb = vec3(rgb_sum() / 3.0); }

void discard_blue() {
    if (col.b > 0.1) discard;
}

void halve_rows() {
    if (int(gl_FragCoord.y) % 2 == 0) col = col / 2.0;
}

void halve_columns() {
    if (int(gl_FragCoord.x) % 2 == 0) col = col / 2.0;
}

// Only channel `c` (0 red, 1 green, 2 blue) keeps `v`; the other two become 0.
vec3 one_channel(int c, float v) {
    if (c == 0) return vec3(v, 0.0, 0.0);
    if (c == 1) return vec3(0.0, v, 0.0);
    return vec3(0.0, 0.0, v);
}

// The three tints of the 300, 310 and 400 families: reddish, bluish, orange.
vec3 tint(int which, float a) {
    if (which == 0) return vec3(a, -a, -a);
    if (which == 1) return vec3(-a, -a, a);
    return vec3(a, a / 2.0, -a);
}

// Samples several treatments share, taken once: a fragment program runs every branch.
vec4 screen_rt;   // tnrt at the window point / 10
vec4 base_tn1;    // tn1 at (s, t)
vec4 double_rt;   // tnrt at (2s, 2t)

void realtime_modulate() {
    col.rgb = col.rgb * screen_rt.rgb;
}

void apply_variant(float s, float t, float p) {
#if HAS(50)
    screen_rt = texture(tnrt, vec2(gl_FragCoord.x / 10.0, gl_FragCoord.y / 10.0));
#endif
#if HAS(300) || HAS(310) || HAS(400) || HAS(600)
    base_tn1 = texture(tn1, vec2(s, t));
#endif
#if HAS(300) || HAS(400)
    double_rt = texture(tnrt, vec2(2.0 * s, 2.0 * t));
#endif
    if (false) {
#if HAS(1)
    } else if (prog == 1) {
        grey();
    } else if (prog >= 2 && prog <= 4) {
        grey();
        if (prog == 2) col.r = col.r * 2.0;
        if (prog == 3) col.g = col.g * 2.0;
        if (prog == 4) col.b = col.b * 2.0;
    } else if (prog >= 5 && prog <= 7) {
        if (prog == 5) col.r = 0.0;
        if (prog == 6) col.g = 0.0;
        if (prog == 7) col.b = 0.0;
    } else if (prog == 8) {
        col.rgb = col.brg;
    } else if (prog == 9) {
        col.rgb = col.gbr;
    } else if (prog == 10 || prog == 11) {
        float a = sqrt(rgb_sum() / 1.5);
        col.rgb = prog == 10 ? vec3(1.0, 0.666, 0.333) : vec3(0.333, 0.333, 0.0);
        col = col * a;
    } else if (prog == 12) {
        col.rgb = rgb_sum() / 3.0 > 0.1 ? vec3(1.0) : vec3(0.0);
#endif
#if HAS(50)
    } else if (prog == 50) {
        realtime_modulate();
        col = col * 3.0;
    } else if (prog == 51) {
        realtime_modulate();
        col.rgb = vec3(rgb_sum());
    } else if (prog >= 52 && prog <= 54) {
        realtime_modulate();
        col.rgb = one_channel(prog - 52, rgb_sum());
    } else if (prog == 55) {
        realtime_modulate();
        col.rgb = vec3(3.0 * rgb_sum());
#endif
#if HAS(100)
    } else if (prog >= 100 && prog <= 102) {
        col.rgb = one_channel(prog - 100, rgb_sum() / 6.0);
#endif
#if HAS(200)
    } else if (prog >= 200 && prog <= 202) {
        discard_blue();
        vec4 k = texture(tnrt, vec2(s, t));
        k = k * texture(tnrt, vec2(k.r + k.b, k.g + k.b));
        k = k * texture(tnrt, vec2(k.r - k.b, k.g - k.b));
        float a = k.r + k.g + k.b;
        float low = prog == 201 ? 0.78 : 0.7;
        if (!(a > low && a < 0.8)) discard;
        if (prog == 200) col.rgb = vec3(0.0, 0.0, k.r);
        else if (prog == 201) col.rgb = vec3(k.r / 4.0);
        else col.rgb = vec3(k.r);
#endif
#if HAS(300)
    } else if (prog >= 300 && prog <= 302) {
        discard_blue();
        vec4 k;
        if (prog == 301)
            k = texture(tn1, vec2(2.0 * s, 2.0 * t)) * texture(tnrt, vec2(0.333 + 2.0 * s, 0.333 + 2.0 * t));
        else
            k = base_tn1 * double_rt;
        float a = (k.r + k.g + k.b) / 3.0;
        col.rgb = col.rgb + tint(prog - 300, a);
        halve_rows();
#endif
#if HAS(310)
    } else if (prog >= 310 && prog <= 312) {
        discard_blue();
        vec4 q = texture(tn2, vec2(t, p));
        vec4 k;
        if (int(q.a * 100.0) % 33 == 0) {
            col.rgb = col.rgb * 0.333;
            k = texture(tn1, vec2(t, s)) * texture(tnrt, vec2(0.333 + 2.0 * t, 0.333 + 2.0 * s));
        } else {
            k = base_tn1 * texture(tnrt, vec2(0.333 + 2.0 * s, 0.333 + 2.0 * t));
        }
        float a = (k.r + k.g + k.b) / 3.0;
        if (int(a * 100.0) % 8 != 0) {
            if (a > 0.333) col.rgb = col.rgb + tint(prog - 310, a);
            else if (a > 0.0333) col.rgb = col.rgb - vec3(a);
            else col.rgb = col.rgb * a;
        } else {
            col.rgb = col.rgb * 1.5;
        }
        halve_columns();
#endif
#if HAS(400)
    } else if (prog == 400) {
        discard_blue();
        vec4 k = base_tn1 * double_rt;
        float a = (k.r + k.g + k.b) / 3.0;
        if (a < 0.01) discard;
        col.rgb = col.rgb + tint(0, a);
        halve_rows();
    } else if (prog == 401 || prog == 402) {
        discard_blue();
        vec4 k = base_tn1 * double_rt * texture(tn2, vec2(2.0 * t, 2.0 * s));
        float a = (k.r + k.g + k.b) / 6.0;
        if (a < 0.01) discard;
        col.rgb = col.rgb + (prog == 401 ? vec3(a) : tint(0, a));
        halve_rows();
#endif
#if HAS(500)
    } else if (prog >= 500 && prog <= 503) {
        discard_blue();
        vec4 q = texture(tn2, vec2(2.0 * t, 2.0 * s));
        vec4 w = texture(tn1, vec2(0.7 * t, 0.7 * s));
        float x = q.r * w.r * q.a;
        col.rgb = vec3(x);
        if (x < 0.1) {
            vec4 q1 = texture(tnrt, vec2(5.0 * t * l_f0, 7.0 * s * l_f1));
            vec4 q2 = texture(tnrt, vec2(7.0 * t * l_f0, 5.0 * s * l_f1));
            if (q1.r < q2.g) {
                float v = q2.r * q2.g;
                if (prog == 500) col.rgb = vec3(v, 0.0, 0.0);
                else if (prog == 501) col.rgb = vec3(0.0, v / 2.0, 0.0);
                else if (prog == 502) col.rgb = vec3(0.0, 0.0, v);
                else col.rgb = vec3(v, v, 0.0);
            }
        }
#endif
#if HAS(600)
    } else if (prog == 600) {
        float v = min(base_tn1.r + 0.666, 1.0);
        col.rgb = vec3(v);
    } else if (prog == 601) {
        float v = base_tn1.r * 0.333;
        col.rgb = vec3(v);
#endif
#if HAS(700)
    } else if (prog >= 700 && prog <= 702) {
        float a = rgb_sum() / 3.0;
        int n = prog == 700 ? 51 : (prog == 701 ? 57 : 61);
        if (int(a * 1000.0) % n == 0) {
            // sparkle
            a = 2.0 * a;
            col.rgb = prog == 702 ? vec3(a, a / 2.0, 0.0) : vec3(a);
        } else {
            if (a < 0.666) discard;
            if (a < 0.777) {
                if (prog == 700) col.rgb = vec3(a, a, 0.0);
                else if (prog == 701) col.rgb = vec3(a, a / 2.0, 0.0);
                else col.rgb = vec3(a / 3.0);
            } else {
                if (prog == 700) col.rgb = vec3(a, 0.0, 0.0);
                else if (prog == 701) col.rgb = vec3(0.0, 0.0, a);
                else col.rgb = vec3(0.0);
            }
        }
#endif
    }
}

void main() {
    col = gl_Color;
    float s = gl_TexCoord[0].s;
    float t = gl_TexCoord[0].t;
    float p = gl_TexCoord[0].p;
    if (texEnable == 1) col = col * texture(tn0, vec2(s, t));
    apply_variant(s, t, p);
    if (greyEnable == 1) grey();
    if (darkEnable == 1) col = col / 3.0;
    gl_FragColor = col;
}

// end of fragment program