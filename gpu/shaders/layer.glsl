// Eén samenstelpas per laag: basis plus laag met mengmodus, dekking, streek, selectie,
// uitknippen en laagmasker.

layout(std140, binding = 0) uniform LU {
    vec4 bg;
    vec4 color;
    float opacity;
    uint blend;
    uint flags;
    uint paper;
    float paper_strength;
    float _q0;
    float _q1;
    float _q2;
    ivec4 view;
} u;
layout(binding = 1) uniform sampler2D base_t;
layout(binding = 2) uniform sampler2D layer_t;
layout(binding = 3) uniform sampler2D mask_t;
layout(binding = 4) uniform sampler2D pred_t;
layout(binding = 5) uniform sampler2D sel_t;
layout(binding = 6) uniform sampler2D clip_t;
layout(binding = 7) uniform sampler2D lmask_t;
layout(binding = 8) uniform sampler2D dabcolor_t;

// De engine kan deze tekst ook vertalen met BLEND_MODE (vaste mengmodus), PAPER_KIND (vast
// papier), PLAIN (alleen achtergrond, basis, laag, dekking en verbergen) en OVER (alleen laag en
// dekking, voor een pijplijn die de menger normaal laat mengen) en STACK (2 tot 7 normale lagen
// in één pas); wat dan niet nodig is valt bij het vertalen weg.
#ifdef BLEND_MODE
#define MODE BLEND_MODE
#else
#define MODE u.blend
#endif
#ifdef PAPER_KIND
#define PAPER PAPER_KIND
#else
#define PAPER u.paper
#endif

// De vlagbits F_* staan in common.glsl.

#ifdef ENTRY_vs
void main() {
    gl_Position = full_screen_triangle(gl_VertexID);
}
#endif

#ifdef ENTRY_fs
layout(location = 0) out vec4 o;

#ifdef PLAIN
bool has(uint f) { return (u.flags & f & (F_BASE_IS_BG | F_HIDDEN | F_NO_LAYER | F_BASE_AT_ORIGIN)) != 0u; }
#else
bool has(uint f) { return (u.flags & f) != 0u; }
#endif

float lum(vec3 c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }
float sat(vec3 c) { return max(max(c.r, c.g), c.b) - min(min(c.r, c.g), c.b); }

vec3 clip_color(vec3 c) {
    float l = lum(c);
    float n = min(min(c.r, c.g), c.b);
    float x = max(max(c.r, c.g), c.b);
    if (n < 0.0) c = l + (c - l) * l / max(l - n, 0.00001);
    if (x > 1.0) c = l + (c - l) * (1.0 - l) / max(x - l, 0.00001);
    return c;
}

vec3 set_lum(vec3 c, float l) { return clip_color(c + (l - lum(c))); }

vec3 set_sat(vec3 c, float s) {
    float n = min(min(c.r, c.g), c.b);
    float x = max(max(c.r, c.g), c.b);
    if (x - n <= 0.00001) return vec3(0.0);
    return (c - n) * s / (x - n);
}

// Eén kanaal van de scheidbare mengmodi.
float blend1(uint m, float b, float s) {
    if (m == 1u) return b * s;
    if (m == 2u) return b + s - b * s;
    if (m == 3u) {
        if (b <= 0.5) return s * 2.0 * b;
        float t = 2.0 * b - 1.0;
        return s + t - s * t;
    }
    if (m == 4u) return min(b, s);
    if (m == 5u) return max(b, s);
    if (m == 6u) {
        if (b <= 0.0) return 0.0;
        if (s >= 1.0) return 1.0;
        return min(1.0, b / (1.0 - s));
    }
    if (m == 7u) {
        if (b >= 1.0) return 1.0;
        if (s <= 0.0) return 0.0;
        return 1.0 - min(1.0, (1.0 - b) / s);
    }
    if (m == 8u) {
        if (s <= 0.5) return b * 2.0 * s;
        float t = 2.0 * s - 1.0;
        return b + t - b * t;
    }
    if (m == 9u) {
        if (s <= 0.5) return b - (1.0 - 2.0 * s) * b * (1.0 - b);
        float d = b <= 0.25 ? ((16.0 * b - 12.0) * b + 4.0) * b : sqrt(b);
        return b + (2.0 * s - 1.0) * (d - b);
    }
    if (m == 10u) return abs(b - s);
    if (m == 11u) return min(1.0, b + s);
    if (m == 12u) return max(0.0, b + s - 1.0);
    if (m == 15u) {
        if (s <= 0.5) {
            float c2 = 2.0 * s;
            if (b >= 1.0) return 1.0;
            if (c2 <= 0.0) return 0.0;
            return max(0.0, 1.0 - (1.0 - b) / c2);
        }
        float c2 = 2.0 * s - 1.0;
        if (b <= 0.0) return 0.0;
        if (c2 >= 1.0) return 1.0;
        return min(1.0, b / (1.0 - c2));
    }
    if (m == 16u) return clamp(b + 2.0 * s - 1.0, 0.0, 1.0);
    if (m == 17u) return s <= 0.5 ? min(b, 2.0 * s) : max(b, 2.0 * s - 1.0);
    // Two 8-bit ratios that do not sum to 1 miss it by at least 1/65025; the margin only
    // catches division rounding at an exact tie.
    if (m == 18u) return b + s >= 1.0 - 2e-6 ? 1.0 : 0.0;
    if (m == 19u) return b + s - 2.0 * b * s;
    if (m == 20u) return max(0.0, b - s);
    if (m == 21u) {
        if (s <= 0.0) return b > 0.0 ? 1.0 : 0.0;
        return min(1.0, b / s);
    }
    return s;
}

vec3 blend_rgb(uint m, vec3 b, vec3 s) {
    if (m == 13u) return lum(s) < lum(b) ? s : b;
    if (m == 14u) return lum(s) > lum(b) ? s : b;
    if (m == 22u) return set_lum(set_sat(s, sat(b)), lum(b));
    if (m == 23u) return set_lum(set_sat(b, sat(s)), lum(b));
    if (m == 24u) return set_lum(s, lum(b));
    if (m == 25u) return set_lum(b, lum(s));
    return vec3(blend1(m, b.r, s.r), blend1(m, b.g, s.g), blend1(m, b.b, s.b));
}

// Helderheid van een maskerpixel; doorzichtig telt als wit.
float mask_lum(vec4 mk) {
    return 0.299 * (mk.r + 1.0 - mk.a) + 0.587 * (mk.g + 1.0 - mk.a) + 0.114 * (mk.b + 1.0 - mk.a);
}

// De lopende streek op een voorvermenigvuldigde kleur, zoals vastleggen hem zou zetten.
vec4 stroke(vec4 l, ivec2 p) {
    float m = texelFetch(mask_t, p, 0).r;
    if (has(F_PRED)) {
        float pm = texelFetch(pred_t, p, 0).r;
        m = m + pm * (1.0 - m);
    }
    float we = u._q0;
    float r = u._q1;
    m = clamp(m, 0.0, 1.0);
    m = wet_edge(mask_t, m, p, we, r);
    float a = clamp(m, 0.0, 1.0) * u.color.a;
    if (has(F_SEL)) a *= texelFetch(sel_t, p, 0).r;
    vec3 sc = u.color.rgb;
    if (has(F_SCOLOR)) {
        vec4 k = texelFetch(dabcolor_t, p, 0);
        if (k.a > 0.002) sc = clamp(k.rgb / k.a, 0.0, 1.0);
    }
    if (has(F_ERASE)) return l * (1.0 - a);
    if (has(F_DYE)) {
        vec3 mul = 1.0 - a * (1.0 - sc);
        if (has(F_ALPHA_LOCK)) return vec4(l.rgb * mul, l.a);
        return vec4(l.rgb * mul + sc * a * (1.0 - l.a), a + l.a * (1.0 - a));
    }
    if (has(F_ALPHA_LOCK)) return vec4(l.rgb * (1.0 - a) + sc * l.a * a, l.a);
    return vec4(sc * a, a) + l * (1.0 - a);
}

#ifdef STACK
// Eén laag over het beeld tot nu toe, zoals de menger het doet: de bron afgerond op een byte
// (naar even), de basis maal 255 - alfa met de afronding van de softwarerasteraar, verzadigd
// opgeteld. Zo geeft een pas over STACK lagen byte voor byte wat STACK passen met de menger gaven.
uvec4 over_byte(uvec4 d, vec4 s) {
    uvec4 s8 = uvec4(roundEven(clamp(s, 0.0, 1.0) * 255.0));
    uvec4 ab = d * (255u - s8.a);
    return min(s8 + ((ab + 128u + (ab >> 8u)) >> 8u), uvec4(255u));
}
#endif

void main() {
    // Het beeld tot nu toe staat waar deze pas schrijft (q); de lagen worden gelezen op het
    // canvaspixel dat bij q hoort (c), dat voor het canvas zelf q is en voor een verkleind beeld
    // van een stuk canvas q * stap + hoek. Dat pixel staat in de laag op p: c zelf, of in het
    // voorbeeld van de laag (een texel per 2^w canvaspixels elke kant op) c >> w.
    ivec2 q = ivec2(gl_FragCoord.xy);
    ivec2 c = q * max(u.view.z, 1) + u.view.xy;
    ivec2 p = c >> u.view.w;
#ifdef STACK
    // De lagen staan in de bindingen 2 tot 8, hun dekking in opacity, color, _q0 en _q1.
    uvec4 d = uvec4(round(texelFetch(base_t, has(F_BASE_AT_ORIGIN) ? ivec2(0) : q, 0) * 255.0));
    d = over_byte(d, texelFetch(layer_t, p, 0) * u.opacity);
    d = over_byte(d, texelFetch(mask_t, p, 0) * u.color.x);
#if STACK > 2
    d = over_byte(d, texelFetch(pred_t, p, 0) * u.color.y);
#endif
#if STACK > 3
    d = over_byte(d, texelFetch(sel_t, p, 0) * u.color.z);
#endif
#if STACK > 4
    d = over_byte(d, texelFetch(clip_t, p, 0) * u.color.w);
#endif
#if STACK > 5
    d = over_byte(d, texelFetch(lmask_t, p, 0) * u._q0);
#endif
#if STACK > 6
    d = over_byte(d, texelFetch(dabcolor_t, p, 0) * u._q1);
#endif
    o = vec4(d) / 255.0;
    return;
#endif
#ifdef OVER
    // Normaal zonder meer: de menger legt de laag over wat er al staat.
    o = texelFetch(layer_t, p, 0) * u.opacity;
    return;
#endif
    vec4 base;
    if (has(F_BASE_IS_BG)) {
        base = u.bg;
        if (PAPER > 0u && u.bg.a > 0.0) {
            float t = paper_tex(vec2(c) + (gl_FragCoord.xy - vec2(q)), PAPER);
            float ps = u.paper_strength;
            base.rgb = clamp(u.bg.rgb * (1.0 - ps * (1.0 - t) * 2.0 + ps * 0.6), 0.0, 1.0);
        }
    } else {
        base = texelFetch(base_t, has(F_BASE_AT_ORIGIN) ? ivec2(0) : q, 0);
    }
    if (has(F_HIDDEN)) {
        o = base;
        return;
    }
    vec4 l = has(F_NO_LAYER) ? vec4(0.0) : texelFetch(layer_t, p, 0);
    if (has(F_STROKE) && !has(F_MASK_STROKE)) l = stroke(l, p);
    if (has(F_MASK)) {
        vec4 mk = texelFetch(lmask_t, p, 0);
        if (has(F_MASK_STROKE)) mk = stroke(mk, p);
        l *= clamp(mask_lum(mk), 0.0, 1.0);
    }
    if (has(F_CLIP)) {
        float ca = texelFetch(clip_t, p, 0).a;
        if (has(F_CLIP_MASK)) ca *= clamp(mask_lum(texelFetch(lmask_t, p, 0)), 0.0, 1.0);
        l *= ca;
    }
    vec4 s = l * u.opacity;
    if (has(F_TINT)) s = vec4(u.color.rgb * s.a, s.a);
    if (MODE == 0u) {
        o = s + base * (1.0 - s.a);
        return;
    }
    if (s.a <= 0.0) {
        o = base;
        return;
    }
    vec3 cs = s.rgb * (1.0 / s.a);
    vec3 cb = base.a > 0.0 ? base.rgb * (1.0 / base.a) : vec3(0.0);
    vec3 B = blend_rgb(MODE, cb, cs);
    vec3 rgb = (1.0 - base.a) * s.rgb + (1.0 - s.a) * base.rgb + s.a * base.a * B;
    o = vec4(clamp(rgb, 0.0, 1.0), s.a + base.a * (1.0 - s.a));
}
#endif
