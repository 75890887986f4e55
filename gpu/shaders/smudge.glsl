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

const float PI = 3.14159265358979;

#ifdef ENTRY_vs
layout(location = 0) in vec4 inst0;
layout(location = 1) in vec4 inst1;
layout(location = 0) out vec2 v_q;
layout(location = 1) out vec2 v_world;
layout(location = 2) flat out float v_flow;
layout(location = 3) flat out vec2 v_offset;
layout(location = 4) flat out float v_aa;
void main() {
    const vec2 corners[6] = vec2[6](vec2(-1, -1), vec2(1, -1), vec2(1, 1), vec2(-1, -1), vec2(1, 1), vec2(-1, 1));
    vec2 c = corners[gl_VertexID % 6];
    // Rond; een pixel extra rand voor de anti-aliasing.
    float r = max(inst0.z, 0.5);
    vec2 q = c * (r + 1.0) / r;
    vec2 world = inst0.xy + q * r;
    gl_Position = vec4(world.x / u.canvas.x * 2.0 - 1.0, 1.0 - world.y / u.canvas.y * 2.0, 0.0, 1.0);
    v_q = q;
    v_world = world;
    v_flow = inst0.w;
    v_offset = inst1.zw;
    v_aa = 1.0 / r;
}
#endif

#ifdef ENTRY_fs
layout(location = 0) in vec2 v_q;
layout(location = 1) in vec2 v_world;
layout(location = 2) flat in float v_flow;
layout(location = 3) flat in vec2 v_offset;
layout(location = 4) flat in float v_aa;
layout(location = 0) out vec4 o;

vec4 snap(vec2 p) { return texture(snap_t, p / u.canvas); }
vec4 at_start(vec2 p) { return texture(start_t, p / u.canvas); }

// De eigen verf; met meerdere kleuren geladen liggen ze naast elkaar over de breedte.
vec4 paint_at(vec2 q, vec2 off) {
    int n = min(int(round(u.load_info.x)), 8);
    if (n < 2) return u.paint;
    vec4 avg = vec4(0.0);
    for (int i = 0; i < n; ++i) avg += u.load[i];
    avg /= float(n);
    float len = length(off);
    if (len < 0.001) return mix(u.load[n / 2], avg, u.load_info.y);
    vec2 dir = off / len;
    float across = clamp(dot(q, vec2(-dir.y, dir.x)), -1.0, 1.0);
    float t = (0.5 * across + 0.5) * float(n - 1);
    int k0 = int(floor(t));
    int k1 = min(k0 + 1, n - 1);
    vec4 c = mix(u.load[k0], u.load[k1], smoothstep(0.0, 1.0, t - float(k0)));
    return mix(c, avg, u.load_info.y);
}

void main() {
    float d = length(v_q);
    float a = clamp(v_aa, 0.0, 1.0);
    float feather = max(a, 1.0 - u.hardness);
    float m = 1.0 - smoothstep(1.0 - feather, 1.0 + 0.5 * a, d);
    m = m * m * (3.0 - 2.0 * m);
    float alpha = u.fade > 0.0 ? m : clamp(m * v_flow * u.strength, 0.0, 1.0);

    vec2 from = v_world - v_offset;
    vec4 src = snap(from);
    if (u.blur != 0.0) {
        float r = abs(u.blur);
        vec4 sum = src;
        for (int k = 0; k < 12; ++k) {
            float ang = float(k) * PI / 6.0;
            float rk = (k % 2 == 0) ? r : r * 0.5;
            sum += snap(v_world + vec2(cos(ang), sin(ang)) * rk);
        }
        vec4 avg = sum / 13.0;
        if (u.blur > 0.0) {
            src = avg;
        } else {
            // Verscherpen mag geen kleur boven de dekking geven.
            src = clamp(src + (src - avg) * 1.2, 0.0, 1.0);
            src.rgb = min(src.rgb, vec3(src.a));
        }
    }
    if (u.charge > 0.0 && u.blur == 0.0) src = mix(snap(v_world), src, 0.35);

    if (u.fade > 0.0) {
        float rr = 0.22 * max(1.0 / max(v_aa, 0.001), 1.0);
        vec4 acc = 2.0 * src;
        for (int k = 0; k < 8; ++k) {
            float ang = float(k) * PI / 4.0;
            acc += snap(from + vec2(cos(ang), sin(ang)) * rr);
        }
        src = acc / 10.0;
        src = mix(at_start(v_world), src, exp(-length(v_offset) / u.fade));
        src = mix(snap(v_world), src, clamp(0.6 + 0.38 * u.strength, 0.6, 0.97));
        float soft = 1.0 - smoothstep(0.35, 1.0 + 0.5 * a, d);
        o = src * min(m, soft * soft * (3.0 - 2.0 * soft));
        return;
    }

    vec4 paint = paint_at(v_q, v_offset);
    if (u.pigment > 0.5) {
        // Verf mengt als pigment: geel en blauw geven groen.
        float wa = (1.0 - u.charge) * src.a;
        float wb = u.charge * paint.a;
        if (wa + wb < 0.0001) {
            o = paint * alpha;
            return;
        }
        float w = wb / (wa + wb);
        vec3 ca = src.rgb / max(src.a, 0.0001);
        vec3 cb = paint.rgb / max(paint.a, 0.0001);
        vec3 geo = exp((1.0 - w) * log(ca + 0.02) + w * log(cb + 0.02)) - 0.02;
        vec3 col = clamp(mix(mix(ca, cb, w), geo, 0.7), 0.0, 1.0);
        float al = max(src.a, paint.a);
        o = vec4(col * al, al) * alpha;
        return;
    }
    o = mix(src, paint, u.charge) * alpha;
}
#endif
