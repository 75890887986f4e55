// Het streekmasker in de laag zetten; de mengtoestand van de pipeline kiest de manier.

layout(std140, binding = 0) uniform CU {
    vec4 color;
    uvec4 flags;
} u;
layout(binding = 1) uniform sampler2D mask_t;
layout(binding = 2) uniform sampler2D sel_t;
layout(binding = 3) uniform sampler2D dabcolor_t;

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
    // De vastlegregels volgen met het tekenen van penseelstreken.
    o = vec4(0.0);
}
#endif
