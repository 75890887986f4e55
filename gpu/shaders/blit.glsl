// Verkleinen: elke doelpixel is het gemiddelde van 4 x 4 monsters, elk de bronpixel waar het
// monster in valt. Bilineair bemonsteren zou ook de buren meenemen: op 1:1 een vervaging in
// plaats van een kopie.

layout(std140, binding = 0) uniform BU {
    vec2 src;
    vec2 dst;
} u;
layout(binding = 1) uniform sampler2D src_t;

#ifdef ENTRY_vs
void main() {
    gl_Position = full_screen_triangle(gl_VertexID);
}
#endif

#ifdef ENTRY_fs
layout(location = 0) out vec4 o;
void main() {
    vec2 ratio = u.src / u.dst;
    vec2 base = (gl_FragCoord.xy - 0.5) * ratio;
    vec4 acc = vec4(0.0);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            acc += texelFetch(src_t, clamp(ivec2(floor(base + (vec2(float(i), float(j)) + 0.5) / 4.0 * ratio)),
                                           ivec2(0), ivec2(u.src) - 1), 0);
    o = acc / 16.0;
}
#endif
