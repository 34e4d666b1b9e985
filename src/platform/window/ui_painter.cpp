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

// Later layers of one thing in the world, and the whole of it, sit this much nearer in depth (of the -1..1
// range): the pieces write depth, so a text must come out over its own shadow and a label over what it
// lies on. About a centimetre at 20 m.
constexpr float kLift = 2e-5f, kLayerLift = 2e-6f;
constexpr float kHalfPi = 1.5707963f;

uint8_t toByte(float f) {
    return static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f);
}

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
    // Mipmaps made here: the driver's own generation costs a shader compile at start-up. Each level as
    // white texels with the mask for alpha: the scene's kind of texture, which its program samples.
    auto rgba = [](const std::vector<uint8_t>& mask) {
        std::vector<uint8_t> texels(mask.size() * 4, 255);
        for (size_t i = 0; i < mask.size(); ++i) texels[i * 4 + 3] = mask[i];
        return texels;
    };
    for (int size = kAtlas; size > 1; size /= 2) {
        std::vector<uint8_t> half = halveTexels(atlas, size, size, 1);
        out.levels.push_back(rgba(atlas));
        atlas = std::move(half);
    }
    out.levels.push_back(rgba(atlas));
    return out;
}

UiPainter::UiPainter(const std::string& fontPath, SceneRenderer& renderer)
    : UiPainter(bakeUiAtlas(fontPath), renderer) {}

UiPainter::UiPainter(UiAtlas atlas, SceneRenderer& renderer)
    : renderer_(renderer),
      fontData_(std::move(atlas.fontData)),
      bakedChars_(std::move(atlas.bakedChars)),
      ascent_(atlas.ascent) {
    glActiveTexture(GL_TEXTURE0);
    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D_ARRAY, atlas_);
    glTexStorage3D(GL_TEXTURE_2D_ARRAY, static_cast<GLsizei>(atlas.levels.size()), GL_RGBA8, kAtlas, kAtlas,
                   1);
    for (size_t level = 0, size = kAtlas; level < atlas.levels.size();
         ++level, size = std::max<size_t>(1, size / 2))
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, static_cast<GLint>(level), 0, 0, 0, static_cast<GLsizei>(size),
                        static_cast<GLsizei>(size), 1, GL_RGBA, GL_UNSIGNED_BYTE, atlas.levels[level].data());
    // The scene's texture settings to the letter: the program is built for the textures it samples, and
    // anything else would have the driver build it again. Every sprite and glyph has an empty border, so
    // wrapping round at the atlas's edges shows nothing.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
    reportGlError("ui set-up");
}

UiPainter::~UiPainter() {
    glDeleteTextures(1, &atlas_);
}

void UiPainter::quad(Vec2 a, Vec2 b, Vec2 uvA, Vec2 uvB, const Color& c) {
    Piece p;
    p.m[0] = Vec4(b.x - a.x, 0.0f, 0.0f, 0.0f);
    p.m[1] = Vec4(0.0f, b.y - a.y, 0.0f, 0.0f);
    p.m[3] = Vec4(a.x, a.y, 0.0f, 1.0f);
    p.color = c;
    p.st = Vec4(uvB - uvA, uvA);
    p.layer = layer_;
    pieces_.push_back(p);
}

void UiPainter::roundedRect(const Rect& r, float radius, const Color& c, float fillRight) {
    // Nine pieces cut from the disc mask: the corners are its quarters.
    ++layer_;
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

void UiPainter::maskRect(Vec2 a, Vec2 b, Vec2 centre, Vec2 centreUv, float uvPerUnit, const Color& c) {
    quad(a, b, centreUv + (a - centre) * uvPerUnit, centreUv + (b - centre) * uvPerUnit, c);
}

void UiPainter::maskTriangle(Vec2 r, Vec2 p, Vec2 q, Vec2 centre, Vec2 centreUv, float uvPerUnit,
                             const Color& c) {
    // The unit square's lower half runs (0,0), (1,0), (1,1): from the corner level with the right angle,
    // through it, to the one above or below it.
    if (std::abs(p.y - r.y) > std::abs(q.y - r.y)) std::swap(p, q);
    const Vec2 size(r.x - p.x, q.y - r.y);
    Piece piece;
    piece.m[0] = Vec4(size.x, 0.0f, 0.0f, 0.0f);
    piece.m[1] = Vec4(0.0f, size.y, 0.0f, 0.0f);
    piece.m[3] = Vec4(p.x, p.y, 0.0f, 1.0f);
    piece.color = c;
    piece.st = Vec4(size * uvPerUnit, centreUv + (p - centre) * uvPerUnit);
    piece.triangle = true;
    piece.layer = layer_;
    pieces_.push_back(piece);
}

void UiPainter::disc(Vec2 centre, float radius, const Color& c, float fill, bool ring, bool yDown) {
    ++layer_;
    const float baseX = ring ? kRingX : kDiscX;
    const Vec2 cuv = atlasUv(baseX + kSpriteSize * 0.5f, kSpriteY + kSpriteSize * 0.5f);
    if (fill >= 0.999f) {
        quad(centre - Vec2(radius), centre + Vec2(radius), atlasUv(baseX, kSpriteY),
             atlasUv(baseX + kSpriteSize, kSpriteY + kSpriteSize), c);
        return;
    }
    if (fill <= 0.0f || radius <= 0.0f) return;
    // A pie clockwise from the top, cut from the mask's square a quarter at a time; the mask keeps the
    // round edge. A piece's texture is only scaled and shifted, never turned, so every piece has its sides
    // along the axes: a whole quarter is a square, and a part of one a right triangle from the centre,
    // with a rectangle beside it once it passes the quarter's diagonal.
    const float up = yDown ? -1.0f : 1.0f;
    const float uvPerUnit = kSpriteSize * 0.5f / kAtlas / radius;
    // (x, y) in the quarter right of the top (y up as seen), turned clockwise by whole quarters.
    auto at = [&](int quarter, float x, float y) {
        for (int i = 0; i < quarter; ++i) {
            const float t = x;
            x = y;
            y = -t;
        }
        return centre + Vec2(x, y * up) * radius;
    };
    const float quarters = std::min(fill, 1.0f) * 4.0f;
    for (int q = 0; q < 4 && static_cast<float>(q) < quarters; ++q) {
        const float angle = std::min(1.0f, quarters - static_cast<float>(q)) * kHalfPi;
        if (angle >= kHalfPi * 0.9999f) {
            maskRect(at(q, 0.0f, 0.0f), at(q, 1.0f, 1.0f), centre, cuv, uvPerUnit, c);
        } else if (angle <= kHalfPi * 0.5f) {
            maskTriangle(at(q, 0.0f, 1.0f), at(q, 0.0f, 0.0f), at(q, std::tan(angle), 1.0f), centre, cuv,
                         uvPerUnit, c);
        } else {
            const float y = 1.0f / std::tan(angle);
            maskRect(at(q, 0.0f, y), at(q, 1.0f, 1.0f), centre, cuv, uvPerUnit, c);
            maskTriangle(at(q, 0.0f, y), at(q, 0.0f, 0.0f), at(q, 1.0f, y), centre, cuv, uvPerUnit, c);
        }
    }
}

void UiPainter::sprite(SpriteShape s, const Rect& r, const Color& c, bool filled, float fill, bool yDown) {
    ++layer_;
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
    Piece p;
    p.m[0] = Vec4(b - a, 0.0f, 0.0f);
    p.m[1] = Vec4(c - b, 0.0f, 0.0f);
    p.m[3] = Vec4(a, 0.0f, 1.0f);
    p.color = colour;
    p.st = Vec4(0.0f, 0.0f, kSolidUv);
    p.triangle = true;
    p.layer = layer_;
    pieces_.push_back(p);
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
    ++layer_;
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

void UiPainter::turnPieces(size_t first, Vec2 centre, float radians, bool yDown) {
    const float c = std::cos(radians), s = std::sin(radians) * (yDown ? -1.0f : 1.0f);
    Mat4 turn(1.0f);
    turn[0] = Vec4(c, s, 0.0f, 0.0f);
    turn[1] = Vec4(-s, c, 0.0f, 0.0f);
    turn[3] = Vec4(centre - Vec2(turn * Vec4(centre, 0.0f, 0.0f)), 0.0f, 1.0f);
    for (size_t i = first; i < pieces_.size(); ++i) pieces_[i].m = turn * pieces_[i].m;
}

void UiPainter::drawTree(GameObject& o, const Frame& parent, float alpha, bool yDown) {
    if (!o.activeSelf()) return;
    const Frame f = resort::childFrame(parent, o);
    const size_t first = pieces_.size();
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
    if (std::abs(turn) > 1e-5f) turnPieces(first, f.origin, turn, yDown);
}

void UiPainter::drawWorld(const std::vector<WorldCanvas>& canvases, const std::vector<LooseUi>& loose,
                          const Mat4& viewProjection, const Quat& camera) {
    if (canvases.empty() && loose.empty()) return;
    // Every piece is placed in the world on the CPU and all go in one draw: a draw per label costs more on
    // the software renderer than placing its few pieces. They write depth (the scene's drawing state), so
    // the things they make up go from the farthest to the nearest: a nearer label is drawn over a farther
    // one, and never hides it behind the empty corners of its letters.
    things_.clear();
    auto done = [&](size_t first, const Mat4& world) {
        if (pieces_.size() > first) things_.push_back({first, pieces_.size(), (viewProjection * world[3]).w});
    };
    for (const WorldCanvas& wc : canvases) {
        const size_t first = pieces_.size();
        layer_ = 0;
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
        placePieces(first, wc.world);
        done(first, wc.world);
    }
    const Vec3 right = camera * Vec3(1, 0, 0), up = camera * Vec3(0, 1, 0), forward = camera * Vec3(0, 0, 1);
    // Images first: labels over a fill read on top of it.
    for (int pass = 0; pass < 2; ++pass)
        for (const LooseUi& l : loose) {
            const size_t first = pieces_.size();
            layer_ = 0;
            if (pass == 0) {
                const auto* image = l.object->getComponent<Image>();
                if (!image || !image->enabled()) continue;
                Mat4 flat(1.0f);
                flat[1] = Vec4(0, 0, 1, 0);
                flat[2] = Vec4(0, 1, 0, 0);
                sprite(spriteShapeOf(image->sprite), {Vec2(-1.0f), Vec2(1.0f)}, image->color, image->filled,
                       image->fillAmount(), false);
                placePieces(first, l.world * flat);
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
                placePieces(first, billboard);
            }
            done(first, l.world);
        }
    std::stable_sort(things_.begin(), things_.end(),
                     [](const Thing& a, const Thing& b) { return a.depth > b.depth; });
    for (const Thing& t : things_) emit(t.first, t.end, viewProjection, true);
    pieces_.clear();
    drawEmitted();
}

void UiPainter::trackPointer(const Input& in) {
    if (in.pointerDown()) pressPoint_ = in.pressPosition();
}

void UiPainter::drawScreen(Scene& scene, const Viewport& viewport, Vec2 screen) {
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    // On the near plane, where every piece passes the depth test.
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
    emit(0, pieces_.size(), pixels, false);
    pieces_.clear();
    drawEmitted();
    glDisable(GL_DEPTH_TEST);
}

void UiPainter::placePieces(size_t first, const Mat4& world) {
    for (size_t i = first; i < pieces_.size(); ++i) pieces_[i].m = world * pieces_[i].m;
}

namespace {

// Wholly past one edge of the view: most pieces of a panel slid off the screen. Every piece costs the
// software renderer the same set-up on the game's thread, drawn or not.
bool outsideView(const Mat4& m) {
    const Vec4 corners[4] = {m[3], m[3] + m[0], m[3] + m[0] + m[1], m[3] + m[1]};
    for (const Vec4& c : corners)
        if (c.w <= 0.0f) return false;  // crosses the camera's plane: left to the driver's clipping
    for (int axis = 0; axis < 2; ++axis) {
        bool below = true, above = true;
        for (const Vec4& c : corners) {
            below = below && c[axis] < -c.w;
            above = above && c[axis] > c.w;
        }
        if (below || above) return true;
    }
    return false;
}

}  // namespace

void UiPainter::emit(size_t first, size_t end, const Mat4& matrix, bool lift) {
    for (size_t i = first; i < end; ++i) {
        const Piece& p = pieces_[i];
        Mat4 m = matrix * p.m;
        if (lift) {
            // Nearer by a fixed share of the depth range: z - k w in clip space.
            const float k = kLift + kLayerLift * static_cast<float>(p.layer);
            m = Mat4(Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 1, 0), Vec4(0, 0, -k, 1)) * m;
        }
        if (outsideView(m)) continue;
        SceneRenderer::Instance& in = instances_.emplace_back();
        std::memcpy(in.model, glm::value_ptr(m), sizeof in.model);
        // In steps of 1/255 as the colour always was (the bytes of a vertex).
        const float rgba[4] = {p.color.r, p.color.g, p.color.b, p.color.a};
        for (int c = 0; c < 4; ++c) in.color[c] = static_cast<float>(toByte(rgba[c])) / 255.0f;
        std::memcpy(in.st, glm::value_ptr(p.st), sizeof in.st);
        in.misc[0] = 0.0f;
        in.misc[1] = p.triangle ? 1.0f : 0.0f;
        in.misc[2] = 0.0f;
        in.misc[3] = 0.0f;
    }
}

void UiPainter::drawEmitted() {
    renderer_.drawInterface(atlas_, instances_);
    instances_.clear();
}

}  // namespace resort::gfx
