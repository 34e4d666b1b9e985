#include "platform/window/ui_painter.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <iterator>
#include <stdexcept>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace resort::gfx {

namespace {

constexpr int kAtlas = 1024;
constexpr float kBakePx = 64.0f;
constexpr int kFirstChar = 32, kCharCount = 95;
// Atlas regions below the font: sprites as alpha masks.
constexpr int kSpriteY = 512, kSpriteSize = 128;
constexpr int kDiscX = 0, kRingX = 128, kArrowX = 256, kSolidX = 384;

const char* kVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uMatrix * vec4(aPos, 1.0);
}
)";

const char* kFragment = R"(
uniform mediump sampler2D uAtlas;
in vec2 vUv;
in vec4 vColor;
out vec4 outColor;
void main() { outColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r); }
)";

Vec2 atlasUv(float x, float y) {
    return Vec2(x / kAtlas, y / kAtlas);
}
const Vec2 kSolidUv = atlasUv(kSolidX + 4.0f, kSpriteY + 4.0f);

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the font " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Anti-aliased masks: a disc, a ring, a down arrow, a solid block.
void paintSprites(std::vector<uint8_t>& atlas) {
    auto put = [&](int x, int y, float a) {
        atlas[static_cast<size_t>(y * kAtlas + x)] = static_cast<uint8_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f);
    };
    const float c = kSpriteSize * 0.5f;
    for (int y = 0; y < kSpriteSize; ++y)
        for (int x = 0; x < kSpriteSize; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - c, dy = static_cast<float>(y) + 0.5f - c;
            const float d = std::sqrt(dx * dx + dy * dy);
            put(kDiscX + x, kSpriteY + y, c - 1.0f - d);
            put(kRingX + x, kSpriteY + y, std::min(c - 1.0f - d, d - (c - 15.0f)));
            // Arrow: a triangle pointing down over a stem.
            const float fx = (static_cast<float>(x) + 0.5f) / kSpriteSize,
                        fy = (static_cast<float>(y) + 0.5f) / kSpriteSize;
            float arrow = 0.0f;
            if (fy > 0.45f)
                arrow = (0.5f - std::abs(fx - 0.5f) - (fy - 0.45f)) * kSpriteSize * 0.9f;
            else if (std::abs(fx - 0.5f) < 0.16f && fy > 0.04f)
                arrow = (0.16f - std::abs(fx - 0.5f)) * kSpriteSize;
            put(kArrowX + x, kSpriteY + y, std::min(arrow, 1.0f));
            put(kSolidX + x, kSpriteY + y, 1.0f);
        }
}

bool contains(std::string_view hay, const char* needle) {
    return hay.find(needle) != std::string_view::npos;
}

}  // namespace

SpriteShape spriteShapeOf(std::string_view spriteName) {
    std::string s(spriteName);
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (contains(s, "speaker"))
        return contains(s, "mute") || contains(s, "off") ? SpriteShape::SpeakerMuted : SpriteShape::Speaker;
    if (contains(s, "money") || contains(s, "cash") || contains(s, "dollar")) return SpriteShape::Money;
    if (contains(s, "ring")) return SpriteShape::Ring;
    if (contains(s, "circle") || contains(s, "knob") || contains(s, "disc")) return SpriteShape::Disc;
    if (contains(s, "arrow")) return SpriteShape::Arrow;
    if (contains(s, "pie")) return SpriteShape::Pie;
    if (contains(s, "card")) return SpriteShape::Card;
    if (contains(s, "round")) return SpriteShape::Rounded;
    return SpriteShape::Rect;
}

UiAtlas bakeUiAtlas(const std::string& fontPath) {
    UiAtlas out;
    out.fontData = readFile(fontPath);
    std::vector<uint8_t> atlas(static_cast<size_t>(kAtlas * kAtlas), 0);
    out.bakedChars.resize(sizeof(stbtt_bakedchar) * kCharCount);
    auto* chars = reinterpret_cast<stbtt_bakedchar*>(out.bakedChars.data());
    if (stbtt_BakeFontBitmap(out.fontData.data(), 0, kBakePx, atlas.data(), kAtlas, kSpriteY, kFirstChar,
                             kCharCount, chars) == 0)
        throw std::runtime_error("cannot use the font " + fontPath);
    stbtt_fontinfo info;
    stbtt_InitFont(&info, out.fontData.data(), stbtt_GetFontOffsetForIndex(out.fontData.data(), 0));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const float scale = stbtt_ScaleForPixelHeight(&info, kBakePx);
    out.ascent = static_cast<float>(ascent) * scale;
    paintSprites(atlas);
    // Mipmaps made here: the driver's own generation costs a shader compile at start-up.
    for (int size = kAtlas; size > 1; size /= 2) {
        std::vector<uint8_t> half = halveTexels(atlas, size, size, 1);
        out.levels.push_back(std::move(atlas));
        atlas = std::move(half);
    }
    out.levels.push_back(std::move(atlas));
    return out;
}

UiPainter::UiPainter(const std::string& fontPath) : UiPainter(bakeUiAtlas(fontPath)) {}

UiPainter::UiPainter(UiAtlas atlas)
    : fontData_(std::move(atlas.fontData)), bakedChars_(std::move(atlas.bakedChars)), ascent_(atlas.ascent) {
    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t level = 0, size = kAtlas; level < atlas.levels.size();
         ++level, size = std::max<size_t>(1, size / 2))
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_R8, static_cast<GLsizei>(size),
                     static_cast<GLsizei>(size), 0, GL_RED, GL_UNSIGNED_BYTE, atlas.levels[level].data());
    // One mipmap level per pixel, not a blend of two: the software renderer's program for it is smaller
    // and builds faster at start-up, and text drawn from a 64-pixel bake looks the same.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    program_ = buildProgram("ui", kVertex, kFragment);
    uMatrix_ = glGetUniformLocation(program_, "uMatrix");
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, rgba)));
    glBindVertexArray(0);
    reportGlError("ui set-up");
}

UiPainter::~UiPainter() {
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteTextures(1, &atlas_);
    glDeleteProgram(program_);
}

void UiPainter::quad(Vec2 a, Vec2 b, Vec2 uvA, Vec2 uvB, const Color& c) {
    const uint8_t rgba[4] = {static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255.0f),
                             static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255.0f),
                             static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255.0f),
                             static_cast<uint8_t>(std::clamp(c.a, 0.0f, 1.0f) * 255.0f)};
    auto v = [&](float x, float y, float u, float w) {
        Vertex out{x, y, 0.0f, u, w, {rgba[0], rgba[1], rgba[2], rgba[3]}};
        vertices_.push_back(out);
    };
    v(a.x, a.y, uvA.x, uvA.y);
    v(b.x, a.y, uvB.x, uvA.y);
    v(b.x, b.y, uvB.x, uvB.y);
    v(a.x, a.y, uvA.x, uvA.y);
    v(b.x, b.y, uvB.x, uvB.y);
    v(a.x, b.y, uvA.x, uvB.y);
}

void UiPainter::roundedRect(const Rect& r, float radius, const Color& c, float fillRight) {
    // Nine pieces cut from the disc mask: the corners are its quarters.
    const float rad = std::min({radius, (r.max.x - r.min.x) * 0.5f, (r.max.y - r.min.y) * 0.5f});
    const float xs[4] = {r.min.x, r.min.x + rad, r.max.x - rad, r.max.x};
    const float ys[4] = {r.min.y, r.min.y + rad, r.max.y - rad, r.max.y};
    const float us[4] = {kDiscX + 1.0f, kDiscX + kSpriteSize * 0.5f, kDiscX + kSpriteSize * 0.5f,
                         kDiscX + kSpriteSize - 1.0f};
    const float vs[4] = {kSpriteY + 1.0f, kSpriteY + kSpriteSize * 0.5f, kSpriteY + kSpriteSize * 0.5f,
                         kSpriteY + kSpriteSize - 1.0f};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float x0 = xs[i], x1 = xs[i + 1];
            if (x0 >= fillRight) continue;
            float u1 = us[i + 1];
            if (x1 > fillRight) {
                u1 = us[i] + (us[i + 1] - us[i]) * (fillRight - x0) / std::max(1e-6f, x1 - x0);
                x1 = fillRight;
            }
            if (x1 <= x0 || ys[j + 1] <= ys[j]) continue;
            quad({x0, ys[j]}, {x1, ys[j + 1]}, atlasUv(us[i], vs[j]), atlasUv(u1, vs[j + 1]), c);
        }
}

void UiPainter::disc(Vec2 centre, float radius, const Color& c, float fill, bool ring, bool yDown) {
    const float baseX = ring ? kRingX : kDiscX;
    const Vec2 cuv = atlasUv(baseX + kSpriteSize * 0.5f, kSpriteY + kSpriteSize * 0.5f);
    if (fill >= 0.999f) {
        quad(centre - Vec2(radius), centre + Vec2(radius), atlasUv(baseX, kSpriteY),
             atlasUv(baseX + kSpriteSize, kSpriteY + kSpriteSize), c);
        return;
    }
    if (fill <= 0.0f || radius <= 0.0f) return;
    // A pie clockwise from the top: a fan out to the mask's square; the mask keeps the round edge.
    const uint8_t rgba[4] = {static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255.0f),
                             static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255.0f),
                             static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255.0f),
                             static_cast<uint8_t>(std::clamp(c.a, 0.0f, 1.0f) * 255.0f)};
    const float up = yDown ? -1.0f : 1.0f;
    const float uvPerUnit = kSpriteSize * 0.5f / kAtlas / radius;
    auto emit = [&](Vec2 p) {
        const Vec2 uv = cuv + (p - centre) * uvPerUnit;
        vertices_.push_back({p.x, p.y, 0.0f, uv.x, uv.y, {rgba[0], rgba[1], rgba[2], rgba[3]}});
    };
    auto edge = [&](float t) {
        const float a = t * 6.2831853f;
        const Vec2 d(std::sin(a), std::cos(a) * up);
        return centre + d * (radius / std::max(std::abs(d.x), std::abs(d.y)));
    };
    const int steps = std::max(2, static_cast<int>(64 * fill));
    for (int i = 0; i < steps; ++i) {
        emit(centre);
        emit(edge(fill * static_cast<float>(i) / static_cast<float>(steps)));
        emit(edge(fill * static_cast<float>(i + 1) / static_cast<float>(steps)));
    }
}

void UiPainter::sprite(SpriteShape s, const Rect& r, const Color& c, bool filled, float fill, bool yDown) {
    const float w = r.max.x - r.min.x, h = r.max.y - r.min.y;
    const float amount = filled ? fill : 1.0f;
    const Vec2 centre = (r.min + r.max) * 0.5f;
    switch (s) {
        case SpriteShape::Rect:
            if (amount > 0.0f) quad(r.min, {r.min.x + w * amount, r.max.y}, kSolidUv, kSolidUv, c);
            break;
        case SpriteShape::Rounded:
            roundedRect(r, std::min(w, h) * 0.3f, c, r.min.x + w * amount);
            break;
        case SpriteShape::Card:
            roundedRect(r, std::min(w, h) * 0.1f, c, r.min.x + w * amount);
            break;
        case SpriteShape::Disc:
        case SpriteShape::Ring:
            if (filled && amount < 0.999f)
                disc(centre, std::min(w, h) * 0.5f, Color(c.r, c.g, c.b, c.a * 0.25f), 1.0f,
                     s == SpriteShape::Ring, yDown);
            disc(centre, std::min(w, h) * 0.5f, c, amount, s == SpriteShape::Ring, yDown);
            break;
        case SpriteShape::Pie:
            disc(centre, std::min(w, h) * 0.5f, c, amount, false, yDown);
            break;
        case SpriteShape::Arrow: {
            Vec2 uvA = atlasUv(kArrowX, kSpriteY),
                 uvB = atlasUv(kArrowX + kSpriteSize, kSpriteY + kSpriteSize);
            if (!yDown) std::swap(uvA.y, uvB.y);
            quad(r.min, r.max, uvA, uvB, c);
            break;
        }
        case SpriteShape::Speaker:
        case SpriteShape::SpeakerMuted:
            speaker(r, c, s == SpriteShape::SpeakerMuted, yDown);
            break;
        case SpriteShape::Money: {
            // A green note with a paler inset and a dollar sign; the image's colour tints it.
            const Color dark = Color(0.18f, 0.55f, 0.22f, 1.0f) * c;
            const Color pale = Color(0.55f, 0.88f, 0.45f, 1.0f) * c;
            const float note = std::min(w, h * 1.6f);
            const Rect n{{centre.x - note * 0.5f, centre.y - note * 0.31f},
                         {centre.x + note * 0.5f, centre.y + note * 0.31f}};
            roundedRect(n, note * 0.1f, dark, n.max.x);
            const float inset = note * 0.07f;
            roundedRect({n.min + Vec2(inset), n.max - Vec2(inset)}, note * 0.06f, pale, n.max.x - inset);
            disc(centre, note * 0.2f, dark, 1.0f, false, yDown);
            text("$", n, note * 0.34f, 1, pale, yDown);
            break;
        }
    }
}

void UiPainter::triangle(Vec2 a, Vec2 b, Vec2 c, const Color& colour) {
    const uint8_t rgba[4] = {static_cast<uint8_t>(std::clamp(colour.r, 0.0f, 1.0f) * 255.0f),
                             static_cast<uint8_t>(std::clamp(colour.g, 0.0f, 1.0f) * 255.0f),
                             static_cast<uint8_t>(std::clamp(colour.b, 0.0f, 1.0f) * 255.0f),
                             static_cast<uint8_t>(std::clamp(colour.a, 0.0f, 1.0f) * 255.0f)};
    for (const Vec2& p : {a, b, c})
        vertices_.push_back({p.x, p.y, 0.0f, kSolidUv.x, kSolidUv.y, {rgba[0], rgba[1], rgba[2], rgba[3]}});
}

void UiPainter::segment(Vec2 a, Vec2 b, float width, const Color& colour) {
    const Vec2 d = b - a;
    const float len = glm::length(d);
    if (len <= 1e-6f || width <= 0.0f) return;
    const Vec2 n = Vec2(-d.y, d.x) * (width * 0.5f / len);
    triangle(a + n, b + n, b - n, colour);
    triangle(a + n, b - n, a - n, colour);
}

void UiPainter::arc(Vec2 centre, float radius, float width, float from, float to, const Color& colour,
                    bool yDown) {
    const int steps = 12;
    const float up = yDown ? -1.0f : 1.0f;
    auto at = [&](float angle, float r) { return centre + Vec2(std::cos(angle), up * std::sin(angle)) * r; };
    const float inner = radius - width * 0.5f, outer = radius + width * 0.5f;
    for (int i = 0; i < steps; ++i) {
        const float a0 = from + (to - from) * static_cast<float>(i) / steps;
        const float a1 = from + (to - from) * static_cast<float>(i + 1) / steps;
        triangle(at(a0, inner), at(a0, outer), at(a1, outer), colour);
        triangle(at(a0, inner), at(a1, outer), at(a1, inner), colour);
    }
}

void UiPainter::speaker(const Rect& r, const Color& c, bool muted, bool yDown) {
    // Drawn in a square of side s; (u, v) run right and down the picture from its top-left corner.
    const float s = std::min(r.max.x - r.min.x, r.max.y - r.min.y);
    const Vec2 centre = (r.min + r.max) * 0.5f;
    const float down = yDown ? 1.0f : -1.0f;
    auto p = [&](float u, float v) { return centre + Vec2((u - 0.5f) * s, (v - 0.5f) * s * down); };
    triangle(p(0.18f, 0.39f), p(0.35f, 0.39f), p(0.35f, 0.61f), c);
    triangle(p(0.18f, 0.39f), p(0.35f, 0.61f), p(0.18f, 0.61f), c);
    triangle(p(0.34f, 0.39f), p(0.54f, 0.19f), p(0.54f, 0.81f), c);
    triangle(p(0.34f, 0.39f), p(0.54f, 0.81f), p(0.34f, 0.61f), c);
    if (!muted) {
        const float spread = 0.8f;  // radians either side of straight ahead
        arc(p(0.54f, 0.5f), 0.14f * s, 0.06f * s, -spread, spread, c, yDown);
        arc(p(0.54f, 0.5f), 0.27f * s, 0.06f * s, -spread, spread, c, yDown);
        return;
    }
    // The slash, edged in dark so it stays apart from the speaker it crosses.
    segment(p(0.2f, 0.2f), p(0.8f, 0.8f), 0.14f * s, Color(0.0f, 0.0f, 0.0f, 0.35f * c.a));
    segment(p(0.2f, 0.2f), p(0.8f, 0.8f), 0.08f * s, c);
}

float UiPainter::textWidth(std::string_view s, float pixelSize) const {
    const auto* chars = reinterpret_cast<const stbtt_bakedchar*>(bakedChars_.data());
    float w = 0.0f, best = 0.0f;
    for (char ch : s) {
        if (ch == '\n') {
            best = std::max(best, w);
            w = 0.0f;
            continue;
        }
        const int i = static_cast<unsigned char>(ch) - kFirstChar;
        if (i >= 0 && i < kCharCount) w += chars[i].xadvance;
    }
    return std::max(best, w) * pixelSize / kBakePx;
}

void UiPainter::text(std::string_view s, const Rect& r, float pixelSize, int alignment, const Color& c,
                     bool yDown) {
    if (s.empty() || pixelSize <= 0.5f) return;
    const auto* chars = reinterpret_cast<const stbtt_bakedchar*>(bakedChars_.data());
    const float w = r.max.x - r.min.x;
    // Text that would spill out of its box shrinks, but not below 60 % of its size.
    const float natural = textWidth(s, pixelSize);
    if (natural > w && w > 0.0f) pixelSize *= std::max(0.6f, w / natural);
    const float k = pixelSize / kBakePx;
    const int lines = 1 + static_cast<int>(std::count(s.begin(), s.end(), '\n'));
    const float lineH = pixelSize * 1.15f;
    // Centre the block of lines on the cap height.
    const float capH = ascent_ * k * 0.74f;
    const float blockH = capH + lineH * static_cast<float>(lines - 1);
    const float down = yDown ? 1.0f : -1.0f;
    const float midY = (r.min.y + r.max.y) * 0.5f;
    float baseline = midY - down * blockH * 0.5f + down * capH;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find('\n', start);
        if (end == std::string_view::npos) end = s.size();
        const std::string_view line = s.substr(start, end - start);
        const float lw = textWidth(line, pixelSize);
        float x = alignment == 0 ? r.min.x : alignment == 2 ? r.max.x - lw : (r.min.x + r.max.x - lw) * 0.5f;
        for (char ch : line) {
            const int i = static_cast<unsigned char>(ch) - kFirstChar;
            if (i < 0 || i >= kCharCount) continue;
            const stbtt_bakedchar& g = chars[i];
            const float x0 = x + g.xoff * k, x1 = x0 + static_cast<float>(g.x1 - g.x0) * k;
            const float y0 = baseline + down * g.yoff * k,
                        y1 = y0 + down * static_cast<float>(g.y1 - g.y0) * k;
            quad({x0, y0}, {x1, y1}, atlasUv(g.x0, g.y0), atlasUv(g.x1, g.y1), c);
            x += g.xadvance * k;
        }
        baseline += down * lineH;
        start = end + 1;
    }
}

void UiPainter::turnVertices(size_t first, Vec2 centre, float radians, bool yDown) {
    const float c = std::cos(radians), s = std::sin(radians) * (yDown ? -1.0f : 1.0f);
    for (size_t i = first; i < vertices_.size(); ++i) {
        Vertex& v = vertices_[i];
        const float dx = v.x - centre.x, dy = v.y - centre.y;
        v.x = centre.x + dx * c - dy * s;
        v.y = centre.y + dx * s + dy * c;
    }
}

void UiPainter::drawTree(GameObject& o, const Frame& parent, float alpha, bool yDown) {
    if (!o.activeSelf()) return;
    const Frame f = resort::childFrame(parent, o);
    const size_t first = vertices_.size();
    if (const auto* group = o.getComponent<CanvasGroup>(); group && group->enabled()) alpha *= group->alpha;
    if (alpha <= 0.002f) return;
    const Vec2 a = f.origin + f.scale * f.rectMin, b = f.origin + f.scale * f.rectMax;
    const Rect r{glm::min(a, b), glm::max(a, b)};
    if (const auto* image = o.getComponent<Image>(); image && image->enabled()) {
        Color c = image->color;
        c.a *= alpha;
        if (c.a > 0.002f)
            sprite(spriteShapeOf(image->sprite), r, c, image->filled, image->fillAmount(), yDown);
    }
    if (const auto* label = o.getComponent<Label>(); label && label->enabled()) {
        Color c = label->color;
        c.a *= alpha;
        const float px = label->fontSize * std::abs(f.scale.y);
        // Light text gets a soft drop shadow so it reads over sand and sea alike.
        if (c.r + c.g + c.b > 2.0f) {
            const Vec2 off = Vec2(0.0f, yDown ? 1.0f : -1.0f) * std::max(1.0f, px * 0.06f);
            text(label->text, {r.min + off, r.max + off}, px, label->alignment, Color(0, 0, 0, 0.35f * c.a),
                 yDown);
        }
        text(label->text, r, px, label->alignment, c, yDown);
    }
    for (Transform* child : o.transform().children()) drawTree(child->gameObject(), f, alpha, yDown);
    // The turn about the local z axis, read from where the rotation takes the x axis.
    const Vec3 x = o.transform().localRotation() * Vec3(1.0f, 0.0f, 0.0f);
    const float turn = std::atan2(x.y, x.x);
    if (std::abs(turn) > 1e-5f) turnVertices(first, f.origin, turn, yDown);
}

void UiPainter::drawWorld(const std::vector<WorldCanvas>& canvases, const std::vector<LooseUi>& loose,
                          const Mat4& viewProjection, const Quat& camera) {
    if (canvases.empty() && loose.empty()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Lift the canvases off the surface they lie on.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -8.0f);
    // Every piece is placed in the world on the CPU and all go in one draw, in the order painted: a draw
    // per label costs more on the software renderer than transforming its few vertices.
    for (const WorldCanvas& wc : canvases) {
        const size_t first = vertices_.size();
        GameObject& o = wc.canvas->gameObject();
        Frame root;
        root.valid = true;
        const UiRect* r = o.getComponent<UiRect>();
        const Vec2 size = r ? r->sizeDelta : Vec2(100.0f);
        const Vec2 pivot = r ? r->pivot : Vec2(0.5f);
        root.rectMin = -pivot * size;
        root.rectMax = (Vec2(1.0f) - pivot) * size;
        float alpha = 1.0f;
        if (const auto* group = o.getComponent<CanvasGroup>(); group && group->enabled())
            alpha = group->alpha;
        // The canvas object's own scale is in its world matrix already; its children lay out from the root.
        Frame unit = root;
        unit.scale = Vec2(1.0f);
        if (const auto* image = o.getComponent<Image>(); image && image->enabled()) {
            Color c = image->color;
            c.a *= alpha;
            sprite(spriteShapeOf(image->sprite), {root.rectMin, root.rectMax}, c, image->filled,
                   image->fillAmount(), false);
        }
        if (const auto* label = o.getComponent<Label>(); label && label->enabled()) {
            Color c = label->color;
            c.a *= alpha;
            text(label->text, {root.rectMin, root.rectMax}, label->fontSize, label->alignment, c, false);
        }
        for (Transform* child : o.transform().children()) drawTree(child->gameObject(), unit, alpha, false);
        placeVertices(first, wc.world);
    }
    const Vec3 right = camera * Vec3(1, 0, 0), up = camera * Vec3(0, 1, 0), forward = camera * Vec3(0, 0, 1);
    // Images first: labels over a fill read on top of it.
    for (int pass = 0; pass < 2; ++pass)
        for (const LooseUi& l : loose) {
            const size_t first = vertices_.size();
            if (pass == 0) {
                const auto* image = l.object->getComponent<Image>();
                if (!image || !image->enabled()) continue;
                Mat4 flat(1.0f);
                flat[1] = Vec4(0, 0, 1, 0);
                flat[2] = Vec4(0, 1, 0, 0);
                sprite(spriteShapeOf(image->sprite), {Vec2(-1.0f), Vec2(1.0f)}, image->color, image->filled,
                       image->fillAmount(), false);
                placeVertices(first, l.world * flat);
            } else {
                const auto* label = l.object->getComponent<Label>();
                if (!label || !label->enabled()) continue;
                const float scale = glm::length(Vec3(l.world[1])) / 30.0f;
                Mat4 billboard(1.0f);
                billboard[0] = Vec4(right * scale, 0);
                billboard[1] = Vec4(up * scale, 0);
                billboard[2] = Vec4(forward * scale, 0);
                billboard[3] = l.world[3];
                const Color shadow(0, 0, 0, 0.4f * label->color.a);
                const float w = textWidth(label->text, label->fontSize) + 8.0f;
                const Rect box{{-w * 0.5f, -label->fontSize}, {w * 0.5f, label->fontSize}};
                const float off = label->fontSize * 0.06f;
                text(label->text, {box.min + Vec2(off, -off), box.max + Vec2(off, -off)}, label->fontSize,
                     label->alignment, shadow, false);
                text(label->text, box, label->fontSize, label->alignment, label->color, false);
                placeVertices(first, billboard);
            }
        }
    flush(viewProjection);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void UiPainter::trackPointer(const Input& in) {
    if (in.pointerDown()) pressPoint_ = in.pressPosition();
}

void UiPainter::beginScreen(const Viewport& viewport) {
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    // The same depth state as the world's labels, with every piece on the near plane so that it always
    // passes: the software renderer compiles the interface's program once per state it is drawn with.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void UiPainter::drawScreen(Scene& scene, const Viewport& viewport, Vec2 screen) {
    beginScreen(viewport);
    Mat4 pixels = glm::ortho(0.0f, screen.x, screen.y, 0.0f, -1.0f, 1.0f);
    pixels[3][2] = -1.0f;  // z 0 to the near plane

    std::vector<Canvas*> canvases;
    for (GameObject* root : scene.roots())
        if (root && !root->destroyed() && root->activeSelf())
            if (auto* c = root->getComponent<Canvas>(); c && c->enabled()) canvases.push_back(c);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases) {
        const float sf = c->scaleFactor();
        Frame root;
        root.valid = true;
        root.origin = Vec2(0.0f, screen.y);
        root.scale = Vec2(sf, -sf);
        root.rectMax = screen / sf;
        GameObject& o = c->gameObject();
        float alpha = 1.0f;
        if (const auto* group = o.getComponent<CanvasGroup>(); group && group->enabled())
            alpha = group->alpha;
        for (Transform* child : o.transform().children()) drawTree(child->gameObject(), root, alpha, true);
    }

    // The joystick: a ring where the finger went down and a knob under the finger, kept inside the ring.
    const Input& in = scene.engine().input();
    const GameObject* layer = scene.find("Joystick");
    if (in.pointerHeld() && (!layer || layer->activeInHierarchy())) {
        const float unit = screen.x / 720.0f;
        const float outer = 78.0f * unit, knob = 36.0f * unit;
        Vec2 d = in.pointerPosition() - pressPoint_;
        const float len = glm::length(d);
        if (len > outer - knob * 0.5f) d *= (outer - knob * 0.5f) / len;
        disc(pressPoint_, outer, Color(0, 0, 0, 0.18f), 1.0f, false, true);
        disc(pressPoint_, outer, Color(1, 1, 1, 0.75f), 1.0f, true, true);
        disc(pressPoint_ + d, knob, Color(1, 1, 1, 0.9f), 1.0f, false, true);
    }
    flush(pixels);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
}

void UiPainter::warmUp(const Viewport& viewport) {
    beginScreen(viewport);
    // A triangle of one point covers no pixel.
    vertices_.assign(3, Vertex{0.0f, 0.0f, 0.0f, kSolidUv.x, kSolidUv.y, {0, 0, 0, 0}});
    flush(Mat4(1.0f));
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
}

void UiPainter::placeVertices(size_t first, const Mat4& world) {
    for (size_t i = first; i < vertices_.size(); ++i) {
        Vertex& v = vertices_[i];
        const Vec4 p = world * Vec4(v.x, v.y, v.z, 1.0f);
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
    }
}

void UiPainter::flush(const Mat4& matrix) {
    if (vertices_.empty()) return;
    glUseProgram(program_);
    glUniformMatrix4fv(uMatrix_, 1, GL_FALSE, glm::value_ptr(matrix));
    glUniform1i(glGetUniformLocation(program_, "uAtlas"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    glBindVertexArray(0);
    vertices_.clear();
}

}  // namespace resort::gfx
