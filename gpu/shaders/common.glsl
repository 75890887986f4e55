// Vooraan in elke shader: de vlagbits van de laagpas en de driehoek over het hele doel,
// (-1, -1), (3, -1), (-1, 3), voor de vertexfase van elke volledige pas.
// De engine leest dezelfde bits uit dit bestand (gpu/pass_flags.cmake maakt er pass_flags.h van).

const uint F_BASE_IS_BG = 1u;
const uint F_STROKE = 2u;
const uint F_ERASE = 4u;
const uint F_ALPHA_LOCK = 8u;
const uint F_HIDDEN = 16u;
const uint F_PRED = 32u;
const uint F_NO_LAYER = 64u;
const uint F_SEL = 128u;
const uint F_CLIP = 256u;
const uint F_MASK = 512u;
const uint F_MASK_STROKE = 1024u;
const uint F_CLIP_MASK = 2048u;
const uint F_TINT = 4096u;
const uint F_DYE = 8192u;
const uint F_SCOLOR = 16384u;
// De basis is overal gelijk: hij staat in het ene texel van een 1 x 1-textuur.
const uint F_BASE_AT_ORIGIN = 32768u;

#ifdef ENTRY_vs
vec4 full_screen_triangle(int i) {
    return vec4(float((i << 1) & 2) * 2.0 - 1.0, float(i & 2) * 2.0 - 1.0, 0.0, 1.0);
}
#endif
