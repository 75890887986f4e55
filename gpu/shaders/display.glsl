// Het beeld op het scherm: canvas met pan, zoom en draaiing, werkblad, selectie, cursor en hulplijnen.

layout(std140, binding = 0) uniform DU {
    vec4 inv;
    vec2 t;
    vec2 canvas;
    vec2 screen;
    float scale;
    uint flags;
    vec4 hover;
    vec4 workspace;
    vec4 g0;
    vec4 g1;
    vec4 g2;
    vec4 g3;
    vec4 clone;
    vec4 source;
} u;
layout(binding = 1) uniform sampler2D flat_t;
layout(binding = 3) uniform sampler2D sel_t;

#ifdef ENTRY_vs
void main() {
    gl_Position = full_screen_triangle(gl_VertexID);
}
#endif

#ifdef ENTRY_fs
layout(location = 0) out vec4 o;

// De engine kan de onderdelen van dit beeld vastleggen bij het vertalen (ZOOM_TIER, HAS_CHECKER,
// HAS_SEL, GUIDE_K, HAS_CLONE, HAS_HOVER); wat niet getoond wordt valt dan weg.
#ifndef ZOOM_TIER
#define ZOOM_TIER (u.scale >= 3.0 ? 2 : u.scale >= 0.75 ? 1 : 0)
#endif
#ifndef HAS_CHECKER
#define HAS_CHECKER ((u.flags & 1u) != 0u)
#endif
#ifndef HAS_SEL
#define HAS_SEL ((u.flags & 2u) != 0u)
#endif
#ifndef GUIDE_K
#define GUIDE_K int(round(u.g0.x))
#endif
#ifndef HAS_CLONE
#define HAS_CLONE (u.clone.w > 0.0)
#endif
#ifndef HAS_HOVER
#define HAS_HOVER (u.hover.w > 0.0)
#endif

const float PI = 3.14159265;
const vec3 GUIDE = vec3(0.16, 0.45, 0.92);

vec2 to_canvas(vec2 p) {
    vec2 d = p - u.t;
    return vec2(u.inv.x * d.x + u.inv.y * d.y, u.inv.z * d.x + u.inv.w * d.y);
}

float sel_at(vec2 c) { return texture(sel_t, c / u.canvas).r; }

// Afstand tot de dichtstbijzijnde van n stralen door q vanaf hoek a0.
float ray_dist(vec2 c, vec2 q, float n, float a0, bool half_rays) {
    vec2 v = c - q;
    float r = length(v);
    if (r < 0.001) return 0.0;
    float step = 2.0 * PI / n;
    float a = atan(v.y, v.x) - a0;
    float diff = a - round(a / step) * step;
    // Eén enkele straal heeft niets achter zijn beginpunt.
    if (half_rays && cos(diff) < 0.0) return 1e9;
    return r * abs(sin(diff));
}

float line_dist(float v, float s) { return abs(fract(v / s + 0.5) - 0.5) * s; }

float guide_line(vec2 c) {
    int k = GUIDE_K;
    vec2 C = u.g1.xy;
    float px = 1.0 / u.scale;
    float strength = 0.85;
    float d = 1e9;
    if (k == 1) {
        d = abs(c.x - C.x);
    } else if (k == 2) {
        d = abs(c.y - C.y);
    } else if (k == 3) {
        d = min(abs(c.x - C.x), abs(c.y - C.y));
    } else if (k == 4) {
        float n = max(u.g0.y, 1.0);
        d = ray_dist(c, C, n, -PI * 0.5, n < 1.5);
    } else if (k == 5 || k == 11) {
        float s = max(u.g0.z, 4.0);
        strength = 0.5 * smoothstep(5.0, 12.0, s * u.scale);
        vec2 q = c - C;
        if (k == 5) {
            d = min(line_dist(q.x, s), line_dist(q.y, s));
        } else {
            d = line_dist(q.x, s);
            d = min(d, line_dist(dot(q, vec2(-0.5, 0.8660254)), s));
            d = min(d, line_dist(dot(q, vec2(0.5, 0.8660254)), s));
        }
    } else if (k == 9) {
        vec2 n = vec2(-sin(u.g3.x), cos(u.g3.x));
        float gap = max(u.g0.z, 8.0) * 0.4;
        d = abs(abs(dot(c - C, n)) - gap);
        strength = 0.9;
    } else if (k == 10) {
        float cs = cos(u.g3.x), sn = sin(u.g3.x);
        vec2 v = c - C;
        vec2 l = vec2(cs * v.x + sn * v.y, -sn * v.x + cs * v.y);
        vec2 R = max(u.g3.yz, vec2(1.0));
        vec2 q = l / R;
        vec2 G = 2.0 * vec2(l.x / (R.x * R.x), l.y / (R.y * R.y));
        d = abs(dot(q, q) - 1.0) / max(length(G), 0.0001);
        strength = 0.9;
    } else if (k >= 6 && k <= 8) {
        strength = 0.55;
        d = ray_dist(c, u.g1.zw, 24.0, 0.0, false);
        if (k >= 7) d = min(d, ray_dist(c, u.g2.xy, 24.0, 0.0, false));
        if (k == 8) d = min(d, ray_dist(c, u.g3.xy, 24.0, 0.0, false));
        if (k == 6) d = min(d, line_dist(c.x, max(u.g0.z, 8.0) * 2.0));
        // De horizon valt samen met de liggende stralen door punt 1; bij gelijke afstand wint
        // de horizon, anders beslist de afronding.
        float h = abs(c.y - u.g1.w);
        if (h <= d + 0.001) {
            d = h;
            strength = 0.85;
        }
    } else {
        return 0.0;
    }
    return strength * (1.0 - smoothstep(0.4 * px, 1.4 * px, d));
}

float ring(vec2 c, vec2 h) { return 1.0 - smoothstep(1.0, 2.2, abs(distance(c, h) * u.scale - 11.0)); }

float guide_handles(vec2 c) {
    int k = GUIDE_K;
    bool shown = u.g2.z > 0.5;
    vec2 C = u.g1.xy;
    if ((k >= 1 && k <= 5) || k == 11) {
        if (!shown && (k == 5 || k == 11)) return 0.0;
        return ring(c, C) * (shown ? 1.0 : 0.35);
    }
    if (k == 9) {
        vec2 dir = vec2(cos(u.g3.x), sin(u.g3.x));
        float h = max(ring(c, C), ring(c, C + dir * max(u.g0.z, 8.0) * 3.0));
        return h * (shown ? 1.0 : 0.6);
    }
    if (k == 10) {
        float cs = cos(u.g3.x), sn = sin(u.g3.x);
        float h = max(ring(c, C), max(ring(c, C + vec2(cs, sn) * u.g3.y), ring(c, C + vec2(-sn, cs) * u.g3.z)));
        return h * (shown ? 1.0 : 0.6);
    }
    if (k >= 6 && k <= 8) {
        float h = ring(c, u.g1.zw);
        if (k >= 7) h = max(h, ring(c, u.g2.xy));
        if (k == 8) h = max(h, ring(c, u.g3.xy));
        return h * (shown ? 1.0 : 0.5);
    }
    return 0.0;
}

void main() {
    vec2 p = gl_FragCoord.xy;
    vec2 c = to_canvas(p);
    bool inside = c.x >= 0.0 && c.x < u.canvas.x && c.y >= 0.0 && c.y < u.canvas.y;
    vec3 col;
    if (inside) {
        vec4 f;
        // Het gebonden beeld beslaat de canvasrechthoek source: het hele canvas, of na een
        // wijziging van de lagen eerst alleen wat het venster toont, op zijn eigen resolutie.
        if (ZOOM_TIER == 2) {
            // Ingezoomd: echte pixels als harde vierkantjes.
            f = texelFetch(flat_t, clamp(ivec2(floor(c - u.source.xy)), ivec2(0), ivec2(u.source.zw) - 1), 0);
        } else if (ZOOM_TIER == 1) {
            f = texture(flat_t, (c - u.source.xy) / u.source.zw);
        } else {
            // Uitgezoomd: vier monsters tegen kartelranden.
            float q = 0.25 / u.scale;
            f = 0.25 * (texture(flat_t, (c + vec2(-q, -q) - u.source.xy) / u.source.zw) +
                        texture(flat_t, (c + vec2(q, -q) - u.source.xy) / u.source.zw) +
                        texture(flat_t, (c + vec2(-q, q) - u.source.xy) / u.source.zw) +
                        texture(flat_t, (c + vec2(q, q) - u.source.xy) / u.source.zw));
        }
        if (HAS_CHECKER) {
            float g = (int(floor(p.x / 12.0) + floor(p.y / 12.0)) & 1) == 0 ? 0.95 : 0.86;
            col = f.rgb + g * (1.0 - f.a);
        } else {
            col = f.rgb + u.workspace.rgb * (1.0 - f.a);
        }
    } else {
        vec2 e = vec2(max(max(-c.x, c.x - u.canvas.x), 0.0), max(max(-c.y, c.y - u.canvas.y), 0.0));
        float d = length(e) * u.scale;
        float shadow = (1.0 - smoothstep(0.0, 14.0, d)) * 0.35;
        col = u.workspace.rgb * (1.0 - shadow);
    }
    if (HAS_SEL) {
        vec2 ox = vec2(u.inv.x, u.inv.z) * 1.2;
        vec2 oy = vec2(u.inv.y, u.inv.w) * 1.2;
        float s0 = sel_at(c);
        float e = abs(sel_at(c + ox) - sel_at(c - ox)) + abs(sel_at(c + oy) - sel_at(c - oy));
        if (inside) {
            col *= 0.82 + 0.18 * s0;
            float edge = smoothstep(0.25, 0.6, e);
            if (edge > 0.0) {
                float dash = (int(floor((p.x + p.y) / 5.0)) & 1) == 0 ? 0.05 : 1.0;
                col = mix(col, vec3(dash), edge);
            }
        }
    }
    if (GUIDE_K > 0) {
        if (inside) col = mix(col, GUIDE, guide_line(c));
        col = mix(col, GUIDE, guide_handles(c));
    }
    if (HAS_CLONE) {
        vec2 d = p - u.clone.xy;
        float rg = 1.0 - smoothstep(0.8, 1.8, abs(length(d) - u.clone.z));
        float cross = (1.0 - smoothstep(0.6, 1.4, min(abs(d.x), abs(d.y)))) * (length(d) <= 1.8 * u.clone.z ? 1.0 : 0.0);
        col = mix(col, vec3(0.85, 0.2, 0.15), max(rg, cross));
    }
    if (HAS_HOVER) {
        float q = length(p - u.hover.xy);
        float outer = 1.0 - smoothstep(0.6, 1.6, abs(q - u.hover.z));
        float inner = 1.0 - smoothstep(0.6, 1.6, abs(q - (u.hover.z - 1.5)));
        col = mix(col, vec3(0.08), outer * 0.85);
        col = mix(col, vec3(0.98), inner * 0.7);
    }
    o = vec4(col, 1.0);
}
#endif
