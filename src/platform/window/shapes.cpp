#include "platform/window/shapes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>

namespace resort::gfx {

namespace {

constexpr float kPi = 3.14159265358979f;

// Collects triangles; a part ends at each endPart().
class Builder {
  public:
    uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
        shape_.mesh.positions.push_back(p);
        shape_.mesh.normals.push_back(n);
        shape_.mesh.uvs.push_back(uv);
        return static_cast<uint32_t>(shape_.mesh.positions.size() - 1);
    }
    void tri(uint32_t a, uint32_t b, uint32_t c) {
        auto& ix = shape_.mesh.indices;
        ix.push_back(a);
        ix.push_back(b);
        ix.push_back(c);
    }
    // A flat triangle; winding gives the normal (counter-clockwise seen from the front).
    void flatTri(Vec3 a, Vec3 b, Vec3 c, Vec2 ua, Vec2 ub, Vec2 uc) {
        const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
        // Separate statements: the vertices must be stored in this order (blend-shape deltas rely on it).
        const uint32_t i0 = vertex(a, n, ua);
        const uint32_t i1 = vertex(b, n, ub);
        const uint32_t i2 = vertex(c, n, uc);
        tri(i0, i1, i2);
    }
    // A flat quad a-b-c-d, counter-clockwise seen from the front.
    void flatQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 ua = {0, 0}, Vec2 ub = {1, 0}, Vec2 uc = {1, 1},
                  Vec2 ud = {0, 1}) {
        const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
        const uint32_t i0 = vertex(a, n, ua);
        const uint32_t i1 = vertex(b, n, ub);
        const uint32_t i2 = vertex(c, n, uc);
        const uint32_t i3 = vertex(d, n, ud);
        tri(i0, i1, i2);
        tri(i0, i2, i3);
    }
    void endPart() { shape_.partEnds.push_back(static_cast<uint32_t>(shape_.mesh.indices.size())); }
    Shape finish(bool castsShadow = true) {
        if (shape_.partEnds.empty() || shape_.partEnds.back() != shape_.mesh.indices.size()) endPart();
        float r = 0.0f;
        for (const Vec3& p : shape_.mesh.positions) r = std::max(r, glm::length(p));
        shape_.radius = r;
        shape_.castsShadow = castsShadow;
        return std::move(shape_);
    }
    MeshData& mesh() { return shape_.mesh; }

  private:
    Shape shape_;
};

// One box face: centre c, normal n, half-extents along u and v (u x v = n).
void boxFace(Builder& b, Vec3 c, Vec3 u, Vec3 v) {
    b.flatQuad(c - u - v, c + u - v, c + u + v, c - u + v);
}

// A box of `size` about `centre`, tilted about x by `pitch` degrees, through `m` in addition.
void addBox(Builder& b, const Mat4& m, Vec3 centre, Vec3 size, float pitch = 0.0f) {
    Mat4 local = glm::translate(m, centre);
    local = glm::rotate(local, glm::radians(pitch), Vec3(1, 0, 0));
    const Vec3 h = size * 0.5f;
    auto P = [&](Vec3 p) { return Vec3(local * Vec4(p, 1.0f)); };
    auto face = [&](Vec3 n, Vec3 u, Vec3 v) {
        const Vec3 c = n * h, uu = u * h, vv = v * h;
        b.flatQuad(P(c - uu - vv), P(c + uu - vv), P(c + uu + vv), P(c - uu + vv));
    };
    face({0, 1, 0}, {1, 0, 0}, {0, 0, -1});
    face({0, -1, 0}, {1, 0, 0}, {0, 0, 1});
    face({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    face({0, 0, -1}, {-1, 0, 0}, {0, 1, 0});
    face({1, 0, 0}, {0, 0, -1}, {0, 1, 0});
    face({-1, 0, 0}, {0, 0, 1}, {0, 1, 0});
}

Shape box() {
    Builder b;
    boxFace(b, {0, 0.5f, 0}, {0.5f, 0, 0}, {0, 0, -0.5f});
    boxFace(b, {0, -0.5f, 0}, {0.5f, 0, 0}, {0, 0, 0.5f});
    b.endPart();
    boxFace(b, {0, 0, 0.5f}, {0.5f, 0, 0}, {0, 0.5f, 0});
    boxFace(b, {0, 0, -0.5f}, {-0.5f, 0, 0}, {0, 0.5f, 0});
    boxFace(b, {0.5f, 0, 0}, {0, 0, -0.5f}, {0, 0.5f, 0});
    boxFace(b, {-0.5f, 0, 0}, {0, 0, 0.5f}, {0, 0.5f, 0});
    return b.finish();
}

// A flat disc at height y facing up (or down), radius r.
void disc(Builder& b, float y, float r, int n, bool up) {
    const Vec3 normal(0, up ? 1.0f : -1.0f, 0);
    const uint32_t centre = b.vertex({0, y, 0}, normal, {0.5f, 0.5f});
    std::vector<uint32_t> rim;
    for (int i = 0; i <= n; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        const float x = std::sin(a), z = std::cos(a);
        rim.push_back(b.vertex({x * r, y, z * r}, normal, {0.5f + x * 0.5f, 0.5f + z * 0.5f}));
    }
    for (int i = 0; i < n; ++i) {
        if (up)
            b.tri(centre, rim[i], rim[i + 1]);
        else
            b.tri(centre, rim[i + 1], rim[i]);
    }
}

// A surface of revolution about y through the profile points (radius, height), smooth around. With
// `thinPoles`, a pole (a row of radius 0) and the ring next to it take half the sides: that ring is
// small, so half the sides stray from its circle little more than the full count does at the widest
// ring, and the fan at the pole is the thinnest, costliest triangles of the mesh.
void lathe(Builder& b, const std::vector<Vec2>& profile, int n, float vScale = 1.0f, bool thinPoles = false) {
    const size_t rows = profile.size();
    std::vector<int> sides(rows, n);
    if (thinPoles && n % 2 == 0)
        for (size_t r = 0; r < rows; ++r) {
            const bool pole = profile[r].x == 0.0f;
            const bool nextToPole =
                (r > 0 && profile[r - 1].x == 0.0f) || (r + 1 < rows && profile[r + 1].x == 0.0f);
            if (pole || nextToPole) sides[r] = n / 2;
        }
    std::vector<std::vector<uint32_t>> grid(rows);
    for (size_t r = 0; r < rows; ++r) {
        // The profile's tangent gives the normal's tilt.
        const Vec2 prev = profile[r == 0 ? 0 : r - 1], next = profile[std::min(rows - 1, r + 1)];
        const Vec2 t = glm::normalize(next - prev);
        const Vec2 nProfile(t.y, -t.x);  // outward for a profile running upwards
        const int ns = sides[r];
        for (int i = 0; i <= ns; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(ns);
            const float s = std::sin(a), c = std::cos(a);
            const Vec3 p(profile[r].x * s, profile[r].y, profile[r].x * c);
            Vec3 normal(nProfile.x * s, nProfile.y, nProfile.x * c);
            normal = glm::length(normal) > 0.0f ? glm::normalize(normal) : Vec3(0, 1, 0);
            grid[r].push_back(b.vertex(p, normal,
                                       {static_cast<float>(i) / static_cast<float>(ns),
                                        vScale * static_cast<float>(r) / static_cast<float>(rows - 1)}));
        }
    }
    for (size_t r = 0; r + 1 < rows; ++r) {
        const std::vector<uint32_t>&lo = grid[r], &up = grid[r + 1];
        // At a pole (a ring of radius 0) one triangle of each pair has no area; the software
        // renderer would still set it up.
        const bool loRound = profile[r].x != 0.0f, upRound = profile[r + 1].x != 0.0f;
        const int nl = sides[r], nu = sides[r + 1];
        if (nl == nu) {
            for (int i = 0; i < nl; ++i) {
                if (loRound) b.tri(lo[i], lo[i + 1], up[i + 1]);
                if (upRound) b.tri(lo[i], up[i + 1], up[i]);
            }
            continue;
        }
        // Rings of different counts: zip them together, always stepping the ring whose next vertex
        // comes first around.
        int i = 0, j = 0;
        while (i < nl || j < nu) {
            if (j == nu || (i < nl && (i + 1) * nu <= (j + 1) * nl)) {
                b.tri(lo[i], lo[i + 1], up[j]);
                ++i;
            } else {
                b.tri(lo[i], up[j + 1], up[j]);
                ++j;
            }
        }
    }
}

Shape cylinder(int sides) {
    Builder b;
    disc(b, 1.0f, 0.5f, sides, true);
    disc(b, -1.0f, 0.5f, sides, false);
    b.endPart();
    lathe(b, {{0.5f, -1.0f}, {0.5f, 1.0f}}, sides);
    Shape out = b.finish();
    out.roundRadius = 0.5f;
    return out;
}

std::vector<Vec2> arc(float radius, float cy, float from, float to, int steps) {
    std::vector<Vec2> out;
    for (int i = 0; i <= steps; ++i) {
        const float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
        out.push_back({radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return out;
}

Shape sphere(int sides, int rings) {
    Builder b;
    std::vector<Vec2> p = arc(0.5f, 0.0f, -kPi / 2, kPi / 2, rings);
    p.front().x = 0.0f;
    p.back().x = 0.0f;
    lathe(b, p, sides, 1.0f, sides >= 12);
    Shape out = b.finish();
    out.roundRadius = 0.5f;
    return out;
}

Shape capsule(int sides, int capRings) {
    Builder b;
    std::vector<Vec2> p = arc(0.5f, -0.5f, -kPi / 2, 0.0f, capRings);
    const std::vector<Vec2> top = arc(0.5f, 0.5f, 0.0f, kPi / 2, capRings);
    p.insert(p.end(), top.begin(), top.end());
    p.front().x = 0.0f;
    p.back().x = 0.0f;
    lathe(b, p, sides, 1.0f, sides >= 12);
    Shape out = b.finish();
    out.roundRadius = 0.5f;
    return out;
}

Shape plane() {
    Builder b;
    b.flatQuad({-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {-5, 0, -5}, {0, 1}, {1, 1}, {1, 0}, {0, 0});
    return b.finish(false);
}

Shape quad() {
    Builder b;
    // Both faces, so it reads from either side.
    b.flatQuad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0});
    b.flatQuad({0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {1, 0}, {0, 0}, {0, 1},
               {1, 1});
    return b.finish(false);
}

Shape flatDisc() {
    Builder b;
    disc(b, 0.0f, 0.5f, 24, true);
    return b.finish(false);
}

Shape cone(int sides) {
    Builder b;
    disc(b, -1.0f, 0.5f, sides, false);
    b.endPart();
    lathe(b, {{0.5f, -1.0f}, {0.25f, 0.0f}, {0.0f, 1.0f}}, sides);
    Shape out = b.finish();
    out.roundRadius = 0.5f;
    return out;
}

Shape dome(int sides) {
    Builder b;
    disc(b, 0.0f, 0.5f, sides, false);
    b.endPart();
    // The arc's steps as wide as the sides: a finer arc than the outline around adds only triangles.
    std::vector<Vec2> p = arc(0.5f, 0.0f, 0.0f, kPi / 2, std::max(2, sides / 4));
    p.back().x = 0.0f;
    lathe(b, p, sides, 1.0f, sides >= 12);
    Shape out = b.finish();
    out.roundRadius = 0.5f;
    return out;
}

Shape torus() {
    Builder b;
    constexpr int kMajor = 16, kMinor = 8;
    constexpr float kR = 0.4f, kr = 0.1f;
    std::vector<uint32_t> grid;
    for (int i = 0; i <= kMajor; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / kMajor;
        const Vec3 dir(std::sin(a), 0, std::cos(a));
        for (int j = 0; j <= kMinor; ++j) {
            const float t = 2.0f * kPi * static_cast<float>(j) / kMinor;
            const Vec3 n = dir * std::cos(t) + Vec3(0, std::sin(t), 0);
            grid.push_back(b.vertex(dir * kR + n * kr, n,
                                    {static_cast<float>(i) / kMajor, static_cast<float>(j) / kMinor}));
        }
    }
    constexpr uint32_t w = kMinor + 1;
    for (uint32_t i = 0; i < kMajor; ++i)
        for (uint32_t j = 0; j < kMinor; ++j) {
            const uint32_t a = grid[i * w + j], c = grid[(i + 1) * w + j], d = grid[(i + 1) * w + j + 1],
                           e = grid[i * w + j + 1];
            b.tri(a, c, d);
            b.tri(a, d, e);
        }
    return b.finish();
}

Shape wedge() {
    Builder b;
    const Vec3 bl(-0.5f, -0.5f, -0.5f), br(0.5f, -0.5f, -0.5f), fl(-0.5f, -0.5f, 0.5f), fr(0.5f, -0.5f, 0.5f);
    const Vec3 tl(-0.5f, 0.5f, -0.5f), tr(0.5f, 0.5f, -0.5f);
    b.flatQuad(bl, br, fr, fl);                     // bottom (faces down)
    b.flatQuad(br, bl, tl, tr);                     // back wall
    b.flatQuad(fl, fr, tr, tl);                     // slope
    b.flatTri(bl, fl, tl, {0, 0}, {1, 0}, {0, 1});  // side -x
    b.flatTri(fr, br, tr, {0, 0}, {1, 0}, {1, 1});  // side +x
    return b.finish();
}

// A trough along z (z -0.5..0.5): the lower half of a tube of radius 0.5, inside and outside.
Shape halfPipe() {
    Builder b;
    constexpr int kSteps = 10;
    for (int side = 0; side < 2; ++side) {
        const float r = side == 0 ? 0.5f : 0.56f;
        for (int i = 0; i < kSteps; ++i) {
            const float a0 = kPi + kPi * static_cast<float>(i) / kSteps;
            const float a1 = kPi + kPi * static_cast<float>(i + 1) / kSteps;
            const Vec3 p0(r * std::cos(a0), r * std::sin(a0), 0), p1(r * std::cos(a1), r * std::sin(a1), 0);
            const Vec3 n0 = glm::normalize(p0) * (side == 0 ? -1.0f : 1.0f);
            const Vec3 n1 = glm::normalize(p1) * (side == 0 ? -1.0f : 1.0f);
            const float u0 = static_cast<float>(i) / kSteps, u1 = static_cast<float>(i + 1) / kSteps;
            const uint32_t a = b.vertex(p0 + Vec3(0, 0, -0.5f), n0, {u0, 0}),
                           c = b.vertex(p1 + Vec3(0, 0, -0.5f), n1, {u1, 0}),
                           d = b.vertex(p1 + Vec3(0, 0, 0.5f), n1, {u1, 1}),
                           e = b.vertex(p0 + Vec3(0, 0, 0.5f), n0, {u0, 1});
            if (side == 0) {
                b.tri(a, e, d);
                b.tri(a, d, c);
            } else {
                b.tri(a, c, d);
                b.tri(a, d, e);
            }
        }
        b.endPart();
    }
    return b.finish();
}

// The parasol canopy: open, a shallow eight-sided cone of radius 1 whose tip is at the origin; the blend
// shape "Close" folds the rim down along the pole (weight 100 is closed).
Shape canopy() {
    Builder b;
    constexpr int kRibs = 8;
    constexpr float kRise = 0.32f;
    std::vector<Vec3> deltas;
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kRibs; ++i) {
            const float a0 = 2.0f * kPi * static_cast<float>(i) / kRibs;
            const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / kRibs;
            const Vec3 apex(0, 0, 0);
            const Vec3 r0(std::sin(a0), -kRise, std::cos(a0)), r1(std::sin(a1), -kRise, std::cos(a1));
            const Vec3 c0(std::sin(a0) * 0.12f, -1.1f, std::cos(a0) * 0.12f),
                c1(std::sin(a1) * 0.12f, -1.1f, std::cos(a1) * 0.12f);
            // Alternate halves of the stripe texture so neighbouring panels differ.
            const float u0 = (i % 2) * 0.5f, u1 = u0 + 0.5f;
            const size_t first = b.mesh().positions.size();
            if (side == 0)
                b.flatTri(apex, r0, r1, {(u0 + u1) * 0.5f, 1}, {u0, 0}, {u1, 0});
            else
                b.flatTri(apex + Vec3(0, -0.02f, 0), r1 + Vec3(0, -0.02f, 0), r0 + Vec3(0, -0.02f, 0),
                          {(u0 + u1) * 0.5f, 1}, {u1, 0}, {u0, 0});
            deltas.resize(b.mesh().positions.size(), Vec3(0));
            deltas[first + 1] = side == 0 ? c0 - r0 : c1 - r1;
            deltas[first + 2] = side == 0 ? c1 - r1 : c0 - r0;
        }
        b.endPart();
    }
    b.mesh().blendShapes.push_back({"Close", deltas});
    return b.finish();
}

// A banana-boat float: a tube along z from -1 to 1, about 0.5 across at its middle, tapering and
// curving up towards both ends; part 0 the body, part 1 the dark tips.
Shape banana() {
    Builder b;
    // Twelve rings keep each tip one ring long; eight sides read as round on a tube this thin.
    constexpr int kRings = 12, kSides = 8;
    constexpr float kTip = 0.1f;  // share of the length at each end drawn as the tip
    auto spine = [](float z) { return Vec3(0.0f, 0.28f * z * z + 0.3f * std::pow(z, 6.0f), z); };
    auto radius = [](float z) { return std::max(0.05f, 0.27f * std::pow(1.0f - z * z, 0.4f)); };
    for (int part = 0; part < 2; ++part) {
        for (int r = 0; r < kRings; ++r) {
            const float t0 = static_cast<float>(r) / kRings, t1 = static_cast<float>(r + 1) / kRings;
            const float mid = (t0 + t1) * 0.5f;
            const bool tip = mid < kTip || mid > 1.0f - kTip;
            if (tip != (part == 1)) continue;
            const float z0 = -1.0f + 2.0f * t0, z1 = -1.0f + 2.0f * t1;
            const Vec3 c0 = spine(z0), c1 = spine(z1);
            const Vec3 along = glm::normalize(c1 - c0);
            const Vec3 side(1, 0, 0), up = glm::normalize(glm::cross(side, along));
            for (int s = 0; s < kSides; ++s) {
                const float a0 = 2.0f * kPi * static_cast<float>(s) / kSides;
                const float a1 = 2.0f * kPi * static_cast<float>(s + 1) / kSides;
                auto at = [&](const Vec3& c, float z, float a) {
                    return c + (side * std::sin(a) + up * std::cos(a)) * radius(z);
                };
                auto normal = [&](float a) { return glm::normalize(side * std::sin(a) + up * std::cos(a)); };
                const uint32_t i0 = b.vertex(at(c0, z0, a0), normal(a0), {t0, 0});
                const uint32_t i1 = b.vertex(at(c1, z1, a0), normal(a0), {t1, 0});
                const uint32_t i2 = b.vertex(at(c1, z1, a1), normal(a1), {t1, 1});
                const uint32_t i3 = b.vertex(at(c0, z0, a1), normal(a1), {t0, 1});
                b.tri(i0, i2, i1);
                b.tri(i0, i3, i2);
            }
        }
        b.endPart();
    }
    return b.finish();
}

// A beach lounger 1 wide and 2 long, the backrest at -z; part 0 the frame, part 1 the cushion.
Shape sunbed() {
    Builder b;
    const Mat4 id(1.0f);
    for (float x : {-0.42f, 0.42f})
        for (float z : {-0.8f, 0.85f}) addBox(b, id, {x, 0.12f, z}, {0.08f, 0.24f, 0.08f});
    addBox(b, id, {0, 0.27f, 0.12f}, {1.0f, 0.08f, 1.85f});
    b.endPart();
    addBox(b, id, {0, 0.35f, 0.3f}, {0.92f, 0.09f, 1.35f});
    addBox(b, id, {0, 0.62f, -0.62f}, {0.92f, 0.09f, 0.75f}, -38.0f);
    return b.finish();
}

// A money note lying flat: 1 by 0.5, thin.
Shape note() {
    Builder b;
    addBox(b, Mat4(1.0f), {0, 0, 0}, {1.0f, 0.06f, 0.5f});
    return b.finish();
}

// A palm frond from the origin along +z, 2 long, drooping, seen from both sides.
Shape frond() {
    Builder b;
    constexpr int kSteps = 6;
    auto spine = [](float t) { return Vec3(0, 0.35f * t - 0.75f * t * t, 2.0f * t); };
    for (int i = 0; i < kSteps; ++i) {
        const float t0 = static_cast<float>(i) / kSteps, t1 = static_cast<float>(i + 1) / kSteps;
        const float w0 = 0.38f * std::sin(kPi * std::min(1.0f, t0 * 1.15f + 0.04f)),
                    w1 = 0.38f * std::sin(kPi * std::min(1.0f, t1 * 1.15f + 0.04f));
        const Vec3 s0 = spine(t0), s1 = spine(t1);
        const Vec3 l0 = s0 + Vec3(-w0, -0.08f, 0), r0 = s0 + Vec3(w0, -0.08f, 0);
        const Vec3 l1 = s1 + Vec3(-w1, -0.08f, 0), r1 = s1 + Vec3(w1, -0.08f, 0);
        b.flatQuad(s0, s1, l1, l0, {0.5f, t0}, {0.5f, t1}, {0, t1}, {0, t0});
        b.flatQuad(s0, r0, r1, s1, {0.5f, t0}, {1, t0}, {1, t1}, {0.5f, t1});
        b.flatQuad(s0, l0, l1, s1, {0.5f, t0}, {0, t0}, {0, t1}, {0.5f, t1});
        b.flatQuad(s0, s1, r1, r0, {0.5f, t0}, {0.5f, t1}, {1, t1}, {1, t0});
    }
    return b.finish();
}

struct Entry {
    const char* name;
    Shape (*make)();
};

Shape cylinder() {
    return cylinder(16);
}
Shape sphere() {
    return sphere(16, 8);
}
Shape capsule() {
    return capsule(16, 4);
}
Shape cone() {
    return cone(16);
}
Shape dome() {
    return dome(16);
}

const Entry kShapes[] = {
    {"box", box},     {"cylinder", cylinder}, {"sphere", sphere}, {"capsule", capsule}, {"plane", plane},
    {"quad", quad},   {"disc", flatDisc},     {"cone", cone},     {"dome", dome},       {"torus", torus},
    {"wedge", wedge}, {"halfpipe", halfPipe}, {"canopy", canopy}, {"sunbed", sunbed},   {"note", note},
    {"frond", frond}, {"banana", banana},
};

// A shadow map texel covers several centimetres of ground, so a round caster's outline needs only a
// few sides there; the parts match the full shape's one for one.
Shape roughSphere() {
    return sphere(8, 4);
}
Shape roughCapsule() {
    return capsule(8, 2);
}
Shape roughCylinder() {
    return cylinder(8);
}
Shape roughCone() {
    return cone(8);
}
Shape roughDome() {
    return dome(8);
}

// Between the two: a round thing a few dozen pixels across (a customer's head) keeps a smooth outline
// with fewer sides.
Shape smallSphere() {
    return sphere(12, 6);
}
Shape smallCapsule() {
    return capsule(12, 3);
}
Shape smallCylinder() {
    return cylinder(12);
}
Shape smallCone() {
    return cone(12);
}
Shape smallDome() {
    return dome(12);
}

const Entry kSmallShapes[] = {
    {"sphere", smallSphere}, {"capsule", smallCapsule}, {"cylinder", smallCylinder},
    {"cone", smallCone},     {"dome", smallDome},
};

const Entry kShadowShapes[] = {
    {"sphere", roughSphere}, {"capsule", roughCapsule}, {"cylinder", roughCylinder},
    {"cone", roughCone},     {"dome", roughDome},
};

}  // namespace

const std::vector<std::string>& shapeNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Entry& e : kShapes) out.emplace_back(e.name);
        return out;
    }();
    return names;
}

Shape makeShape(std::string_view name) {
    for (const Entry& e : kShapes)
        if (name == e.name) return e.make();
    return {};
}

Shape makeSmallShape(std::string_view name) {
    for (const Entry& e : kSmallShapes)
        if (name == e.name) return e.make();
    return {};
}

Shape makeShadowShape(std::string_view name) {
    for (const Entry& e : kShadowShapes)
        if (name == e.name) return e.make();
    return {};
}

void registerShapedMeshes() {
    for (const Entry& e : kShapes) {
        const std::string_view n = e.name;
        if (n == "box" || n == "cylinder" || n == "sphere" || n == "capsule" || n == "plane") continue;
        if (!findShapedMesh(n)) registerShapedMesh(std::string(n), e.make().mesh);
    }
}

}  // namespace resort::gfx
