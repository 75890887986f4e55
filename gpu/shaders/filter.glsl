// Filters: elk ingangspunt schrijft een nieuwe textuur, zonder mengen.

layout(std140, binding = 0) uniform FU {
    vec4 m;
    vec2 t;
    vec2 c;
    vec2 size;
    uint flags;
    uint _p;
    vec4 params;
} u;
layout(binding = 1) uniform sampler2D a_t;
layout(binding = 2) uniform sampler2D b_t;
layout(binding = 3) uniform sampler2D sel_t;

#ifdef ENTRY_vs
void main() {
    // Driehoek over het hele doel: (-1, -1), (3, -1), (-1, 3).
    int i = gl_VertexID;
    gl_Position = vec4(float((i << 1) & 2) * 2.0 - 1.0, float(i & 2) * 2.0 - 1.0, 0.0, 1.0);
}
#endif

#ifdef STAGE_FRAGMENT
layout(location = 0) out vec4 o;
#endif
// De rekenregels van de filters volgen met de bewerkingen; tot dan geeft elk filter a(p) terug.

#ifdef STAGE_FRAGMENT
// Dekking van de selectie op dit punt: 1 zonder vlag 1, omgekeerd met vlag 2.
float sel_at(ivec2 p) {
    if ((u.flags & 1u) == 0u) return 1.0;
    float s = texelFetch(sel_t, p, 0).r;
    return (u.flags & 2u) != 0u ? 1.0 - s : s;
}
#endif

#ifdef ENTRY_fs_mask
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    o = texelFetch(a_t, p, 0) * sel_at(p);
}
#endif

#ifdef ENTRY_fs_xform
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_hsb
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_blur
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_mix
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_lines
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_warp
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_sharpen
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_noise
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_motion
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_levels
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_gradmap
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_bloom
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_halftone
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_chroma
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_colorbal
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_curves
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_zoomblur
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_glitch
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_recolor
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_gradfill
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif

#ifdef ENTRY_fs_fill
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 a = texelFetch(a_t, p, 0);
    float m = texelFetch(b_t, p, 0).r * u.params.w * sel_at(p);
    if ((u.flags & 4u) != 0u)
        o = vec4(a.rgb * (1.0 - m) + u.params.rgb * a.a * m, a.a);
    else
        o = vec4(u.params.rgb * m, m) + a * (1.0 - m);
}
#endif

#ifdef ENTRY_fs_applymask
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif
