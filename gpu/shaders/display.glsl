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
} u;
layout(binding = 1) uniform sampler2D flat_t;
layout(binding = 3) uniform sampler2D sel_t;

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
    // De weergave volgt met het tonen van het canvas; tot dan het werkblad.
    o = u.workspace;
}
#endif
