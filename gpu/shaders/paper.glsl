// Papierfuncties, gedeeld door de dab- en de laagshader. Coördinaten in canvaspixels;
// uitkomst 1 = top van de korrel, 0 = dal.

float p_hash(ivec2 p) {
    uint x = (uint(p.x) * 2654435761u) ^ (uint(p.y) * 2246822519u + 3266489917u);
    x = x ^ (x >> 15u);
    x = x * 739982445u;
    x = x ^ (x >> 12u);
    x = x * 695872825u;
    x = x ^ (x >> 15u);
    return float(x) / 4294967295.0;
}

// Waarderuis op het gehele rooster.
float p_noise(vec2 q) {
    vec2 i = floor(q);
    vec2 f = fract(q);
    vec2 s = f * f * (3.0 - 2.0 * f);
    ivec2 k = ivec2(i);
    float a = p_hash(k);
    float b = p_hash(k + ivec2(1, 0));
    float c = p_hash(k + ivec2(0, 1));
    float d = p_hash(k + ivec2(1, 1));
    return mix(mix(a, b, s.x), mix(c, d, s.x), s.y);
}

// Hoe sterk droge penselen het papier volgen.
float paper_tooth(uint kind) {
    if (kind == 1u) return 0.45;
    if (kind == 2u) return 0.6;
    if (kind == 3u) return 0.7;
    if (kind == 4u) return 0.75;
    return 0.0;
}

float paper_tex(vec2 w, uint kind) {
    if (kind == 1u) {
        // washi: zachte wolken met lange vezels in twee richtingen
        vec2 r1 = vec2(0.6 * w.x + 0.8 * w.y, -0.8 * w.x + 0.6 * w.y);
        vec2 r2 = vec2(0.9 * w.x - 0.43 * w.y, 0.43 * w.x + 0.9 * w.y);
        float f1 = smoothstep(0.62, 0.9, p_noise(vec2(0.04 * r1.x, 0.6 * r1.y)));
        float f2 = smoothstep(0.66, 0.92, p_noise(vec2(0.03 * r2.x, 0.5 * r2.y) + vec2(31.0, 7.0)));
        float base = 0.5 * p_noise(0.18 * w) + 0.5 * p_noise(0.05 * w);
        return clamp(0.35 + 0.5 * base + 0.18 * max(f1, f2), 0.0, 1.0);
    }
    if (kind == 2u) {
        // aquarel: grove bulten van koudgeperst papier
        float n = 0.45 * p_noise(w / 4.0) + 0.35 * p_noise(w / 2.0 + vec2(13.0, 5.0)) + 0.2 * p_noise(w / 10.0);
        return smoothstep(0.12, 0.88, n);
    }
    if (kind == 3u) {
        // linnen: geweven draden, per cel van 4 pixels om en om van richting
        vec2 cell = floor(w / 4.0);
        bool horizontal = (int(cell.x + cell.y) & 1) == 0;
        float along = horizontal ? fract(w.x / 4.0) : fract(w.y / 4.0);
        float thread = sin(along * 3.14159);
        float n = p_noise(0.35 * w);
        return clamp(0.15 + 0.6 * thread + 0.3 * n, 0.0, 1.0);
    }
    if (kind == 4u) {
        // kraft: fijne korrel met korte vezels
        vec2 r = vec2(0.8 * w.x + 0.6 * w.y, -0.6 * w.x + 0.8 * w.y);
        float fib = smoothstep(0.6, 0.9, p_noise(vec2(0.08 * r.x, 0.7 * r.y)));
        return clamp(0.2 + 0.5 * p_noise(0.45 * w) + 0.3 * p_noise(0.12 * w) + 0.25 * fib - 0.1, 0.0, 1.0);
    }
    return 1.0;
}

// Het donkerder drogen van de rand van waterverf, op maskerwaarde m bij pixel p; gedeeld door
// het vastleggen en de live weergave zodat beide hetzelfde tonen.
float wet_edge(sampler2D mask, float m, ivec2 p, float strength, float r) {
    if (strength <= 0.0 || m <= 0.0) return m;
    ivec2 hi = textureSize(mask, 0) - 1;
    float sum = 0.0;
    for (int k = 0; k < 8; ++k) {
        float an = float(k) * 0.7853982 + 0.3;
        vec2 dir = vec2(cos(an), sin(an));
        sum += texelFetch(mask, clamp(p + ivec2(dir * r), ivec2(0), hi), 0).r;
        sum += texelFetch(mask, clamp(p + ivec2(dir * r * 0.5), ivec2(0), hi), 0).r;
    }
    float mean = sum / 16.0;
    float edge = clamp((m - mean) * 2.2, 0.0, 1.0);
    return clamp(m * (1.0 - 0.5 * strength) + edge * strength * 0.85, 0.0, 1.0);
}
