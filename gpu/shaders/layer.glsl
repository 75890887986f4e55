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
} u;
layout(binding = 1) uniform sampler2D base_t;
layout(binding = 2) uniform sampler2D layer_t;
layout(binding = 3) uniform sampler2D mask_t;
layout(binding = 4) uniform sampler2D pred_t;
layout(binding = 5) uniform sampler2D sel_t;
layout(binding = 6) uniform sampler2D clip_t;
layout(binding = 7) uniform sampler2D lmask_t;
layout(binding = 8) uniform sampler2D dabcolor_t;

#ifdef ENTRY_vs
void main() {
    // Driehoek over het hele doel: (-1, -1), (3, -1), (-1, 3).
    int i = gl_VertexID;
    gl_Position = vec4(float((i << 1) & 2) * 2.0 - 1.0, float(i & 2) * 2.0 - 1.0, 0.0, 1.0);
}
#endif

#ifdef ENTRY_fs
layout(location = 0) out vec4 o;
void main() {
    // Het mengen volgt met het samenstellen van lagen; tot dan de basis ongewijzigd.
    o = texelFetch(base_t, ivec2(gl_FragCoord.xy), 0);
}
#endif
