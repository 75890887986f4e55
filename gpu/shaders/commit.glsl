// Het streekmasker in de laag zetten; de mengtoestand van de pipeline kiest de manier.

layout(std140, binding = 0) uniform CU {
    vec4 color;
    uvec4 flags;
} u;
layout(binding = 1) uniform sampler2D mask_t;
layout(binding = 2) uniform sampler2D sel_t;
layout(binding = 3) uniform sampler2D dabcolor_t;

#ifdef ENTRY_vs
layout(location = 0) flat out int v_pass;
void main() {
    gl_Position = full_screen_triangle(gl_VertexID);
    v_pass = int(INSTANCE_INDEX);
}
#endif

#ifdef ENTRY_fs
layout(location = 0) flat in int v_pass;
layout(location = 0) out vec4 o;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    float m = wet_edge(mask_t, clamp(texelFetch(mask_t, p, 0).r, 0.0, 1.0), p, uintBitsToFloat(u.flags.y),
                       uintBitsToFloat(u.flags.z));
    float a = clamp(m, 0.0, 1.0) * u.color.a;
    if ((u.flags.x & 1u) != 0u) a *= texelFetch(sel_t, p, 0).r;
    vec3 c = u.color.rgb;
    if ((u.flags.x & 2u) != 0u) {
        vec4 k = texelFetch(dabcolor_t, p, 0);
        if (k.a > 0.002) c = clamp(k.rgb / k.a, 0.0, 1.0);
    }
    if (u.flags.w == 1u && v_pass == 0) {
        o = vec4(1.0 - a * (1.0 - c), 1.0);
    } else {
        o = vec4(c * a, a);
    }
}
#endif
