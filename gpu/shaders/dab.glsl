// Dabs in het streekmasker. Per instantie een Dab: (x, y, straal, flow), (hoek, rondheid,
// spiegeling, reserve), (r, g, b, a); zes hoekpunten per instantie.

layout(std140, binding = 0) uniform DabU {
    vec2 canvas;
    float hardness;
    float grain;
    float grain_scale;
    uint seed;
    float paper;
    float tooth;
    int tip;
    int grain_tip;
    uint grain_moving;
    uint _p2;
    float grain_rot;
    float grain_contrast;
    float grain_bright;
    uint grain_invert;
    int dual_mode;
    uint _q0;
    uint _q1;
    uint _q2;
} u;
layout(binding = 1) uniform sampler2DArray tip_t;
layout(binding = 3) uniform sampler2D second_t;

#ifdef ENTRY_vs
layout(location = 0) in vec4 dab0;
layout(location = 1) in vec4 dab1;
layout(location = 2) in vec4 dab2;
layout(location = 0) out vec2 v_q;
layout(location = 1) out vec2 v_world;
layout(location = 2) flat out float v_flow;
layout(location = 3) flat out float v_aa;
layout(location = 4) flat out vec2 v_centre;
layout(location = 5) flat out float v_flip;
layout(location = 6) flat out vec4 v_color;
void main() {
    const vec2 corners[6] = vec2[6](vec2(-1, -1), vec2(1, -1), vec2(1, 1), vec2(-1, -1), vec2(1, 1), vec2(-1, 1));
    vec2 c = corners[gl_VertexID % 6];
    float rx = max(dab0.z, 0.35);
    float ry = max(dab0.z * dab1.y, 0.35);
    // Een pixel extra rand voor de anti-aliasing; de rand van de ellips ligt op |q| = 1.
    vec2 q = vec2(c.x * (rx + 1.0) / rx, c.y * (ry + 1.0) / ry);
    vec2 local = vec2(q.x * rx, q.y * ry);
    float ct = cos(dab1.x), st = sin(dab1.x);
    vec2 world = dab0.xy + vec2(ct * local.x - st * local.y, st * local.x + ct * local.y);
    gl_Position = vec4(world.x / u.canvas.x * 2.0 - 1.0, 1.0 - world.y / u.canvas.y * 2.0, 0.0, 1.0);
    v_q = q;
    v_world = world;
    v_flow = dab0.w;
    v_aa = 1.0 / ry;
    v_centre = dab0.xy;
    v_flip = dab1.z;
    v_color = dab2;
}
#endif

#ifdef STAGE_FRAGMENT
layout(location = 0) in vec2 v_q;
layout(location = 1) in vec2 v_world;
layout(location = 2) flat in float v_flow;
layout(location = 3) flat in float v_aa;
layout(location = 4) flat in vec2 v_centre;
layout(location = 5) flat in float v_flip;
layout(location = 6) flat in vec4 v_color;
layout(location = 0) out vec4 o_mask;
#endif

#if defined(ENTRY_fs) || defined(ENTRY_fs_color)
float cell_hash(ivec2 cell) {
    uint x = (uint(cell.x) * 1664525u) ^ (uint(cell.y) * 22695477u + u.seed);
    x ^= x >> 16u;
    x *= 0x7FEB352Du;
    x ^= x >> 15u;
    x *= 0x846CA68Bu;
    x ^= x >> 16u;
    return float(x) / 4294967295.0;
}

float vnoise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 s = f * f * (3.0 - 2.0 * f);
    ivec2 k = ivec2(i);
    float a = cell_hash(k);
    float b = cell_hash(k + ivec2(1, 0));
    float c = cell_hash(k + ivec2(0, 1));
    float d = cell_hash(k + ivec2(1, 1));
    return mix(mix(a, b, s.x), mix(c, d, s.x), s.y);
}

float coverage() {
    float d = length(v_q);
    float a = clamp(v_aa, 0.0, 1.0);
    float feather = max(a, 1.0 - u.hardness);
    float alpha = 1.0 - smoothstep(1.0 - feather, 1.0 + 0.5 * a, d);
    if (u.hardness < 0.3) alpha = alpha * alpha * (3.0 - 2.0 * alpha);

    // Altijd bemonsteren: de controlestroom blijft uniform voor de mipmaps.
    int f = int(round(v_flip));
    vec2 signs = vec2((f & 1) != 0 ? -1.0 : 1.0, (f & 2) != 0 ? -1.0 : 1.0);
    float tip = texture(tip_t, vec3(v_q * signs * 0.5 + 0.5, float(max(u.tip, 0)))).r;
    if (u.tip >= 0) alpha = tip;

    float s = max(u.grain_scale, 0.5);
    vec2 p = u.grain_moving == 1u ? v_world - v_centre : v_world;
    float cr = cos(u.grain_rot), sr = sin(u.grain_rot);
    p = vec2(cr * p.x - sr * p.y, sr * p.x + cr * p.y);
    float gt = texture(tip_t, vec3(fract(p / (24.0 * s)), float(max(u.grain_tip, 0)))).r;
    if (u.grain > 0.0) {
        float g = 0.62 * vnoise(p / s) + 0.38 * vnoise(p / (0.45 * s) + vec2(17.3, 5.1));
        if (u.grain_tip >= 0) g = gt;
        if (u.grain_invert == 1u) g = 1.0 - g;
        g = clamp((g - 0.5) * max(u.grain_contrast, 0.0) + 0.5 + u.grain_bright, 0.0, 1.0);
        uint k = uint(round(u.paper));
        if (k > 0u) g = mix(g, paper_tex(v_world, k), clamp(u.tooth * paper_tooth(k), 0.0, 1.0));
        alpha = alpha * mix(1.0, smoothstep(0.18, 0.82, g), u.grain);
    }
    float v = clamp(alpha * v_flow, 0.0, 1.0);

    if (u.dual_mode >= 0) {
        ivec2 size = textureSize(second_t, 0);
        ivec2 at = clamp(ivec2(gl_FragCoord.xy), ivec2(0), size - 1);
        float m = clamp(texelFetch(second_t, at, 0).r, 0.0, 1.0);
        if (u.dual_mode == 1) v = min(v, m);
        else if (u.dual_mode == 2) v = v * (1.0 - m);
        else if (u.dual_mode == 3) v = v * smoothstep(0.35, 0.65, m);
        else v = v * m;
    }
    return v;
}
#endif

#ifdef ENTRY_fs
void main() {
    float v = coverage();
    o_mask = vec4(v);
}
#endif

#ifdef ENTRY_fs_color
layout(location = 1) out vec4 o_color;
void main() {
    float v = coverage();
    o_mask = vec4(v);
    o_color = vec4(v_color.rgb * v, v);
}
#endif
