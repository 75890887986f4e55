// Vegen, natte verf en klonen, rechtstreeks in de laag. Per instantie twee vec4.

layout(std140, binding = 0) uniform SU {
    vec2 canvas;
    float hardness;
    float strength;
    vec4 paint;
    float charge;
    float blur;
    float pigment;
    float fade;
    vec4 load[8];
    vec4 load_info;
} u;
layout(binding = 1) uniform sampler2D snap_t;
layout(binding = 3) uniform sampler2D start_t;

#ifdef ENTRY_vs
layout(location = 0) in vec4 inst0;
layout(location = 1) in vec4 inst1;
layout(location = 0) out vec2 v_local;
void main() {
    const vec2 corners[6] = vec2[6](vec2(-1, -1), vec2(1, -1), vec2(1, 1), vec2(-1, -1), vec2(1, 1), vec2(-1, 1));
    vec2 c = corners[gl_VertexID % 6];
    vec2 p = inst0.xy + c * (inst0.z + 1.0);
    gl_Position = vec4(p.x / u.canvas.x * 2.0 - 1.0, 1.0 - p.y / u.canvas.y * 2.0, 0.0, 1.0);
    v_local = c;
}
#endif

#ifdef ENTRY_fs
layout(location = 0) in vec2 v_local;
layout(location = 0) out vec4 o;
void main() {
    // De vegen-rekenregels volgen met de natte streken.
    o = vec4(0.0);
}
#endif
