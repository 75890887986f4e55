// Filters: elk ingangspunt schrijft een nieuwe textuur, zonder mengen.

layout(std140, binding = 0) uniform FU {
    vec4 m;
    vec2 t;
    vec2 c;
    vec2 size;
    uint flags;
    uint _p;
    vec4 params;
    ivec2 a_at; // waar texel (0, 0) van a_t op het doel ligt
    uvec2 _q;
} u;
layout(binding = 1) uniform sampler2D a_t;
layout(binding = 2) uniform sampler2D b_t;
layout(binding = 3) uniform sampler2D sel_t;

#ifdef ENTRY_vs
void main() {
    gl_Position = full_screen_triangle(gl_VertexID);
}
#endif

#ifdef STAGE_FRAGMENT
layout(location = 0) out vec4 o;
const vec3 W = vec3(0.299, 0.587, 0.114);

ivec2 P() { return ivec2(gl_FragCoord.xy); }
vec4 load_a() { return texelFetch(a_t, P() - u.a_at, 0); }
vec4 load_b() { return texelFetch(b_t, P(), 0); }
vec4 samp(vec2 q) { return texture(a_t, q / u.size); }

// Gewicht van de selectie: 1 zonder selectie, anders de selectie (of haar omkering).
float sel() {
    if ((u.flags & 1u) == 0u) return 1.0;
    float s = texelFetch(sel_t, clamp(P(), ivec2(0), textureSize(sel_t, 0) - 1), 0).r;
    return (u.flags & 2u) != 0u ? 1.0 - s : s;
}

// Bemonsteren met de gekozen interpolatie: naaste pixel, Catmull-Rom of bilineair.
vec4 cubic_w(float f) {
    float f2 = f * f, f3 = f2 * f;
    return vec4(-0.5 * f3 + f2 - 0.5 * f, 1.5 * f3 - 2.5 * f2 + 1.0, -1.5 * f3 + 2.0 * f2 + 0.5 * f, 0.5 * f3 - 0.5 * f2);
}

vec4 interp(sampler2D t, vec2 s) {
    ivec2 hi = textureSize(t, 0) - 1;
    if ((u.flags & 32u) != 0u) return texelFetch(t, clamp(ivec2(floor(s)), ivec2(0), hi), 0);
    if ((u.flags & 64u) != 0u) {
        vec2 g = s - 0.5;
        vec2 i0 = floor(g);
        vec2 f = g - i0;
        vec4 wx = cubic_w(f.x), wy = cubic_w(f.y);
        vec4 acc = vec4(0.0);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                acc += wx[i] * wy[j] * texelFetch(t, clamp(ivec2(i0) + ivec2(i - 1, j - 1), ivec2(0), hi), 0);
        float a = clamp(acc.a, 0.0, 1.0);
        return vec4(clamp(acc.rgb, vec3(0.0), vec3(a)), a);
    }
    return texture(t, s / u.size);
}

vec3 rgb2hsv(vec3 c) {
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    float e = 1.0e-10;
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}

vec3 hsv2rgb(vec3 c) {
    vec4 K = vec4(1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0);
    vec3 p = abs(fract(c.xxx + K.xyz) * 6.0 - K.www);
    return c.z * mix(K.xxx, clamp(p - K.xxx, 0.0, 1.0), c.y);
}

// Filters op de rechte kleur: doorzichtige pixels blijven zoals ze zijn. Het ingangspunt
// geeft straight_fn en gebruikt dan deze main.
#define STRAIGHT_MAIN                                    \
    void main() {                                        \
        vec4 a = load_a();                               \
        if (a.a <= 0.0) {                                \
            o = a;                                       \
            return;                                      \
        }                                                \
        vec3 r = straight_fn(a.rgb / a.a);               \
        o = mix(a, vec4(r * a.a, a.a), sel());           \
    }

float nh(vec2 p, float s) {
    vec3 q = fract(vec3(p.x, p.y, s) * vec3(0.1031, 0.1030, 0.0973));
    q = q + dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

float gh(vec2 v) { return fract(sin(dot(v, vec2(12.9898, 78.233))) * 43758.5453); }

float curve(float v) {
    float y[5] = float[5](0.0, 0.25 + 0.22 * u.params.x, 0.5 + 0.25 * u.params.y, 0.75 + 0.22 * u.params.z, 1.0);
    float t = clamp(v, 0.0, 1.0) * 4.0;
    int i = min(int(floor(t)), 3);
    float f = t - float(i);
    float p0 = y[max(i - 1, 0)], p1 = y[i], p2 = y[i + 1], p3 = y[min(i + 2, 4)];
    return clamp(0.5 * (2.0 * p1 + (p2 - p0) * f + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * f * f +
                        (3.0 * p1 - p0 - 3.0 * p2 + p3) * f * f * f),
                 0.0, 1.0);
}
#endif

#ifdef ENTRY_fs_mask
void main() { o = load_a() * sel(); }
#endif

#ifdef ENTRY_fs_xform
void main() {
    vec2 pos = gl_FragCoord.xy;
    vec4 hole = load_a();
    vec2 s;
    if ((u.flags & 4u) != 0u) {
        float w = u.params.z * pos.x + u.params.w * pos.y + 1.0;
        s = vec2((u.m.x * pos.x + u.m.y * pos.y + u.params.x) / w, (u.m.z * pos.x + u.m.w * pos.y + u.params.y) / w);
    } else {
        vec2 d = pos - u.t;
        s = vec2(u.m.x * d.x + u.m.y * d.y, u.m.z * d.x + u.m.w * d.y) + u.c;
    }
    vec4 f = vec4(0.0);
    // Buiten het canvas wordt niets herhaald.
    if (s.x >= 0.0 && s.x <= u.size.x && s.y >= 0.0 && s.y <= u.size.y) f = interp(b_t, s);
    o = f + hole * (1.0 - f.a);
}
#endif

#ifdef ENTRY_fs_hsb
vec3 straight_fn(vec3 c) {
    vec3 h = rgb2hsv(c);
    h.x = fract(h.x + u.params.x / 360.0 + 1.0);
    h.y = clamp(h.y * (1.0 + u.params.y), 0.0, 1.0);
    vec3 rgb = hsv2rgb(h);
    float b = u.params.z;
    rgb = b >= 0.0 ? rgb + (1.0 - rgb) * b : rgb * (1.0 + b);
    return clamp(rgb, 0.0, 1.0);
}
STRAIGHT_MAIN
#endif

#ifdef ENTRY_fs_blur
void main() {
    vec2 pos = gl_FragCoord.xy;
    float sigma = max(u.params.x, 0.01);
    float st = max(u.params.y, 1.0);
    vec2 dir = u.params.w > 0.5 ? vec2(0.0, 1.0) : vec2(1.0, 0.0);
    float radius = ceil(3.0 * sigma);
    vec4 acc = vec4(0.0);
    float wsum = 0.0;
    for (float x = -radius; x <= radius; x += st) {
        float w = exp(-x * x / (2.0 * sigma * sigma));
        acc += w * samp(pos + dir * x);
        wsum += w;
    }
    o = acc / wsum;
}
#endif

#ifdef ENTRY_fs_mix
void main() { o = mix(load_a(), load_b(), sel()); }
#endif

// Een streek die rechtstreeks in de laag werkte (vegen, natte verf, klonen) terug binnen de
// selectie (a is de laag van voor de streek, b erna), met vlag 4 ook binnen de dekking van
// voor de streek.
#ifdef ENTRY_fs_hold
void main() {
    vec4 a = load_a();
    o = mix(a, load_b(), sel());
    if ((u.flags & 4u) != 0u) o = o.a > 0.0 ? vec4(clamp(o.rgb / o.a, 0.0, 1.0) * a.a, a.a) : a;
}
#endif

#ifdef ENTRY_fs_lines
void main() {
    vec4 a = load_a(), b = load_b();
    vec3 c1 = a.rgb + (1.0 - a.a);
    vec3 c2 = b.rgb + (1.0 - b.a);
    float mag = length(c1 - c2);
    // Alleen waar het fijne beeld donkerder is dan zijn omgeving: één lijn per rand.
    float side = smoothstep(-0.004, 0.004, dot(c2 - c1, W));
    float th = u.params.x;
    o = vec4(0.0, 0.0, 0.0, smoothstep(th, 2.2 * th, mag) * side);
}
#endif

#ifdef ENTRY_fs_warp
vec2 node(ivec2 i) {
    vec4 v = texelFetch(b_t, clamp(i, ivec2(0), textureSize(b_t, 0) - 1), 0);
    return vec2(v.r + v.b, v.g + v.a);
}
void main() {
    vec2 pos = gl_FragCoord.xy;
    vec4 orig = load_a();
    vec2 g = pos / u.params.x;
    ivec2 i0 = ivec2(floor(g));
    vec2 f = fract(g);
    vec2 d = mix(mix(node(i0), node(i0 + ivec2(1, 0)), f.x), mix(node(i0 + ivec2(0, 1)), node(i0 + ivec2(1, 1)), f.x), f.y);
    vec2 s = pos + d;
    vec4 c = vec4(0.0);
    if (s.x >= 0.0 && s.x <= u.size.x && s.y >= 0.0 && s.y <= u.size.y) c = interp(a_t, s);
    o = mix(orig, c, sel());
}
#endif

#ifdef ENTRY_fs_sharpen
void main() {
    vec4 a = load_a(), b = load_b();
    float k = u.params.x;
    float alpha = clamp(a.a + (a.a - b.a) * k, 0.0, 1.0);
    vec3 oc = a.rgb / max(a.a, 0.0001);
    vec3 bc = b.rgb / max(b.a, 0.0001);
    vec3 c = clamp(oc + (oc - bc) * k, 0.0, 1.0);
    o = mix(a, vec4(c * alpha, alpha), sel());
}
#endif

#ifdef ENTRY_fs_noise
void main() {
    vec4 a = load_a();
    vec2 cell = floor(gl_FragCoord.xy / max(u.params.y, 1.0));
    float z = u.params.z;
    vec3 n = u.params.w > 0.5 ? vec3(nh(cell, z), nh(cell, z + 7.1), nh(cell, z + 13.7)) - 0.5 : vec3(nh(cell, z) - 0.5);
    vec3 rgb = clamp(a.rgb + n * u.params.x * a.a, vec3(0.0), vec3(a.a));
    o = mix(a, vec4(rgb, a.a), sel());
}
#endif

#ifdef ENTRY_fs_motion
void main() {
    vec4 a = load_a();
    float len = max(u.params.x, 0.0);
    if (len < 0.5) {
        o = a;
        return;
    }
    int n = int(clamp(floor(len), 2.0, 96.0));
    vec2 dir = vec2(cos(u.params.y), sin(u.params.y));
    vec4 acc = vec4(0.0);
    for (int k = 0; k <= n; ++k) acc += samp(gl_FragCoord.xy + dir * (float(k) / float(n) - 0.5) * len);
    o = mix(a, acc / float(n + 1), sel());
}
#endif

#ifdef ENTRY_fs_levels
vec3 straight_fn(vec3 c) {
    float lo = u.params.x;
    float hi = max(u.params.y, lo + 0.004);
    vec3 n = clamp((c - lo) / (hi - lo), 0.0, 1.0);
    return pow(n, vec3(1.0 / max(u.params.z, 0.05)));
}
STRAIGHT_MAIN
#endif

#ifdef ENTRY_fs_gradmap
vec3 straight_fn(vec3 c) {
    float l = clamp(dot(c, W), 0.0, 1.0);
    vec3 dark = u.m.rgb, mid = vec3(u.t.x, u.t.y, u.c.x), light = u.params.yzw;
    vec3 g = l < 0.5 ? mix(dark, mid, 2.0 * l) : mix(mid, light, 2.0 * (l - 0.5));
    return mix(c, g, clamp(u.params.x, 0.0, 1.0));
}
STRAIGHT_MAIN
#endif

#ifdef ENTRY_fs_bloom
void main() {
    vec4 a = load_a(), b = load_b();
    vec3 bc = b.rgb / max(b.a, 0.0001);
    // Alleen lichte delen gloeien; de gloed wordt als scherm over het beeld gelegd.
    float k = smoothstep(u.params.y, u.params.y + 0.25, dot(bc, W)) * u.params.x;
    vec4 glow = b * k;
    o = mix(a, glow + a * (1.0 - glow), sel());
}
#endif

#ifdef ENTRY_fs_halftone
void main() {
    vec2 pos = gl_FragCoord.xy;
    vec4 a = load_a();
    float cell = max(u.params.x, 2.0);
    float cs = cos(u.params.y), sn = sin(u.params.y);
    vec2 q = vec2(cs * pos.x - sn * pos.y, sn * pos.x + cs * pos.y) / cell;
    vec2 ci = floor(q) + 0.5;
    vec2 cw = vec2(cs * ci.x + sn * ci.y, -sn * ci.x + cs * ci.y) * cell;
    vec4 s = samp(cw);
    vec3 sc = s.rgb / max(s.a, 0.0001);
    float dark = 1.0 - dot(sc, W);
    float radius = sqrt(clamp(dark, 0.0, 1.0)) * 0.7;
    float e = 0.7 / cell;
    float dt = 1.0 - smoothstep(radius - e, radius + e, length(q - ci));
    vec3 ink = u.params.z > 0.5 ? sc * 0.85 : vec3(0.0);
    vec3 rgb = mix(vec3(1.0), ink, dt);
    o = mix(a, vec4(rgb * s.a, s.a), sel());
}
#endif

#ifdef ENTRY_fs_chroma
void main() {
    vec2 pos = gl_FragCoord.xy;
    vec4 a = load_a();
    vec2 dir = (pos - u.size / 2.0) / max(length(u.size) / 2.0, 1.0);
    vec2 off = dir * u.params.x;
    vec4 r = samp(pos + off);
    vec4 bl = samp(pos - off);
    o = mix(a, vec4(r.r, a.g, bl.b, max(max(r.a, bl.a), a.a)), sel());
}
#endif

#ifdef ENTRY_fs_colorbal
vec3 straight_fn(vec3 c) {
    float l = dot(c, W);
    float w = 1.0 - abs(2.0 * l - 1.0);
    if (u.m.x < 0.5) w = (1.0 - l) * (1.0 - l);
    else if (u.m.x > 1.5) w = l * l;
    vec3 shift = u.params.xyz * 0.45 * w;
    return clamp(c + shift - dot(shift, W) * 0.5, 0.0, 1.0);
}
STRAIGHT_MAIN
#endif

#ifdef ENTRY_fs_curves
vec3 straight_fn(vec3 c) {
    int ch = int(floor(u.m.x + 0.5));
    vec3 r = c;
    if (ch == 0 || ch == 1) r.r = curve(c.r);
    if (ch == 0 || ch == 2) r.g = curve(c.g);
    if (ch == 0 || ch == 3) r.b = curve(c.b);
    return r;
}
STRAIGHT_MAIN
#endif

#ifdef ENTRY_fs_zoomblur
void main() {
    vec2 pos = gl_FragCoord.xy;
    vec4 a = load_a();
    vec2 C = u.m.xy * u.size;
    vec2 d = pos - C;
    vec2 dir = d / max(length(d), 0.001);
    // Geen vervaging in het midden, volle sterkte op de halve diagonaal.
    float reach = u.params.x * clamp(length(d) / max(length(u.size) / 2.0, 1.0), 0.0, 1.0);
    vec4 acc = vec4(0.0);
    for (int k = 0; k < 16; ++k) acc += samp(pos - dir * reach * float(k) / 15.0);
    o = mix(a, acc / 16.0, sel());
}
#endif

#ifdef ENTRY_fs_glitch
void main() {
    vec2 pos = gl_FragCoord.xy;
    vec4 a = load_a();
    float bs = max(u.params.y, 2.0);
    float row = floor(pos.y / bs);
    float on = gh(vec2(row, u.params.z)) >= 1.0 - 0.6 * u.params.x ? 1.0 : 0.0;
    float shift = (gh(vec2(row + 7.0, u.params.z)) - 0.5) * u.size.x * 0.12 * u.params.x * on;
    float cs = u.params.x * 6.0 * on;
    vec4 r = samp(pos + vec2(shift + cs, 0.0));
    vec4 g = samp(pos + vec2(shift, 0.0));
    vec4 b = samp(pos + vec2(shift - cs, 0.0));
    o = mix(a, vec4(r.r, g.g, b.b, max(max(r.a, g.a), b.a)), sel());
}
#endif

#ifdef ENTRY_fs_recolor
vec3 straight_fn(vec3 c) {
    float d = length(c - u.m.rgb) / 1.7320508;
    float tol = max(u.t.x, 0.001);
    float k = 1.0 - smoothstep(0.6 * tol, tol, d);
    // Een verschuiving, zodat schaduwverschillen blijven.
    return clamp(c + (u.params.rgb - u.m.rgb) * k, 0.0, 1.0);
}
STRAIGHT_MAIN
#endif

#ifdef ENTRY_fs_gradfill
void main() {
    vec2 pos = gl_FragCoord.xy;
    vec4 a = load_a();
    vec2 A = u.t, B = u.c;
    float l2 = max(dot(B - A, B - A), 0.0001);
    float f = (u.flags & 8u) != 0u ? length(pos - A) / sqrt(l2) : dot(pos - A, B - A) / l2;
    f = clamp(f, 0.0, 1.0);
    vec4 k = mix(u.m, u.params, f);
    vec4 g = vec4(k.rgb * k.a, k.a);
    vec4 r = (u.flags & 4u) != 0u ? vec4(mix(a.rgb, k.rgb * a.a, k.a), a.a) : g + a * (1.0 - g.a);
    o = mix(a, r, sel());
}
#endif

#ifdef ENTRY_fs_fill
void main() {
    vec4 l = load_a();
    float m = load_b().r * u.params.w * sel();
    if ((u.flags & 4u) != 0u) o = vec4(l.rgb * (1.0 - m) + u.params.rgb * l.a * m, l.a);
    else o = vec4(u.params.rgb * m, m) + l * (1.0 - m);
}
#endif

#ifdef ENTRY_fs_applymask
void main() {
    vec4 l = load_a(), mk = load_b();
    // Wit houdt, zwart haalt weg, doorzichtig telt als wit.
    o = l * clamp(dot(mk.rgb + (1.0 - mk.a), W), 0.0, 1.0);
}
#endif
