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
layout(location = 0) out vec2 v_local;
layout(location = 1) flat out vec4 v_dab0;
layout(location = 2) flat out vec4 v_dab1;
layout(location = 3) flat out vec4 v_color;
void main() {
    // Twee driehoeken over het vierkant van de dab, in canvaspixels.
    const vec2 corners[6] = vec2[6](vec2(-1, -1), vec2(1, -1), vec2(1, 1), vec2(-1, -1), vec2(1, 1), vec2(-1, 1));
    vec2 c = corners[gl_VertexID % 6];
    vec2 p = dab0.xy + c * (dab0.z + 1.0);
    gl_Position = vec4(p.x / u.canvas.x * 2.0 - 1.0, 1.0 - p.y / u.canvas.y * 2.0, 0.0, 1.0);
    v_local = c;
    v_dab0 = dab0;
    v_dab1 = dab1;
    v_color = dab2;
}
#endif

#ifdef STAGE_FRAGMENT
layout(location = 0) in vec2 v_local;
layout(location = 1) flat in vec4 v_dab0;
layout(location = 2) flat in vec4 v_dab1;
layout(location = 3) flat in vec4 v_color;
layout(location = 0) out vec4 o_mask;
#endif

#ifdef ENTRY_fs
void main() {
    // De dekking van de dab volgt met het tekenen van penseelstreken.
    o_mask = vec4(0.0);
}
#endif

#ifdef ENTRY_fs_color
layout(location = 1) out vec4 o_color;
void main() {
    o_mask = vec4(0.0);
    o_color = vec4(0.0);
}
#endif
