/*
 * Turns a layer number into RGBA8 pixels, and a free-form texture name into a layer number. For
 * each texel centre, a formula chosen by layer gives a float colour from (u, v), which is then
 * packed into bytes with its RGB halved. A name's position in the list is its only link to its
 * formula, so the list and the switch must change together. The speckles and grain come from a
 * hash with fixed seeds and nothing here keeps mutable state, so a layer comes out the same each
 * time.
 */
#include "platform/window/textures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace resort::gfx {

namespace {

constexpr float kPi = 3.14159265358979f;

const std::vector<const char*> kNames = {"white",   "money", "sand",  "water", "pool", "wood", "stripes",
                                         "checker", "tiles", "grass", "roof",  "leaf", "dots"};

struct Rgba {
    float r, g, b, a;
};

// Unsigned arithmetic wraps by definition, so negative or large coordinates are fine. The low 16
// bits are divided by 65535, so both 0 and 1 can come out.
float hash(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}

// Value noise that wraps at the texture's edge (so the texture tiles without seams).
float noise(float u, float v, int cells, int seed) {
    const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto at = [&](int i, int j) {
        // The remainder of a negative number is negative in C++, hence the added cells: with 8
        // cells, -1 becomes 7 and 8 becomes 0.
        return hash(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed);
    };
    // Smoothstep weights have zero slope at both ends, so no creases show along the cell lines.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

Rgba grey(float v, float a = 1.0f) {
    return {v, v, v, a};
}

Rgba paint(int layer, float u, float v, int x, int y) {
    switch (layer) {
        case 1: {  // money: a framed green note with a round seal, painted in its own colours
            const float bx = std::min(u, 1 - u), by = std::min(v, 1 - v);
            const float du = (u - 0.5f) * 2.0f, dv = (v - 0.5f) * 2.0f;
            // Halving the du term stretches the seal along u: its 0.42 edge lies about 0.30 from
            // the centre in u but 0.21 in v.
            const float seal = std::sqrt(du * du * 0.5f + dv * dv);
            Rgba c{0.55f, 0.82f, 0.45f, 0.0f};
            if (bx < 0.08f || by < 0.1f)
                c = {0.24f, 0.55f, 0.25f, 0.0f};
            else if (bx < 0.12f || by < 0.16f)
                c = {0.72f, 0.92f, 0.62f, 0.0f};
            if (seal < 0.42f)
                c = seal < 0.3f ? Rgba{0.36f, 0.66f, 0.33f, 0.0f} : Rgba{0.8f, 0.95f, 0.7f, 0.0f};
            return c;
        }
        case 2: {  // sand: warm speckles, tinted by the material
            const float n = noise(u, v, 8, 3) * 0.5f + noise(u, v, 32, 4) * 0.5f;
            // Hashing the texel's own x and y keeps specks one texel wide; about 7 % of texels are
            // darkened.
            const float speck = hash(x, y, 7) > 0.93f ? -0.08f : 0.0f;
            return grey(0.88f + 0.12f * n + speck);
        }
        case 3: {  // water: soft wave bands
            // Whole numbers of periods in u and v make the waves meet at the texture's edges.
            const float w = std::sin((v + 0.08f * std::sin(u * 2 * kPi * 2)) * 2 * kPi * 3);
            const float n = noise(u, v, 8, 11);
            // Only the top of each wave counts: w = 1 gives 0.75, which adds 0.375 to the grey.
            const float crest = std::max(0.0f, w - 0.75f) * 3.0f;
            return grey(0.82f + 0.1f * n + 0.5f * crest);
        }
        case 4: {  // pool: tiles with light lines
            const float gu = std::fmod(u * 4, 1.0f), gv = std::fmod(v * 4, 1.0f);
            const bool line = gu < 0.07f || gv < 0.07f;
            // The sixth power leaves thin bright spots: a product of 0.8 drops to 0.26.
            const float caustic = std::pow(std::abs(std::sin((u + noise(u, v, 4, 5) * 0.3f) * 2 * kPi * 3) *
                                                    std::sin((v + noise(u, v, 4, 6) * 0.3f) * 2 * kPi * 3)),
                                           6.0f);
            return line ? grey(1.15f, 0.4f) : grey(0.9f + 0.25f * caustic);
        }
        case 5: {  // wood: planks along u with grain
            const float plank = std::floor(v * 4);
            const float gv = std::fmod(v * 4, 1.0f);
            // Scaling u by 0.25 draws the grain out along the plank, and the offset gives each
            // plank a different stretch of noise.
            const float grain = noise(u * 0.25f + plank * 0.37f, v, 16, 9);
            if (gv < 0.06f) return grey(0.6f);
            return grey(0.82f + 0.18f * grain - 0.05f * hash(static_cast<int>(plank), 0, 2));
        }
        case 6:  // stripes: colour and white halves across u
            return u < 0.5f ? grey(1.0f) : grey(1.0f, 0.0f);
        case 7: {  // checker
            const bool dark = (static_cast<int>(u * 4) + static_cast<int>(v * 4)) % 2 == 0;
            return grey(dark ? 0.82f : 1.0f);
        }
        case 8: {  // tiles: small square tiles with grout
            const float gu = std::fmod(u * 8, 1.0f), gv = std::fmod(v * 8, 1.0f);
            if (gu < 0.1f || gv < 0.1f) return grey(0.7f);
            return grey(0.95f + 0.05f * hash(static_cast<int>(u * 8), static_cast<int>(v * 8), 1));
        }
        case 9: {  // grass
            const float n = noise(u, v, 8, 21) * 0.6f + noise(u, v, 32, 22) * 0.4f;
            return grey(0.78f + 0.26f * n);
        }
        case 10: {  // roof: rows of shingles
            const float row = std::floor(v * 6);
            // Odd rows shift by half a shingle, so the joints are staggered.
            const float gu = std::fmod(u * 6 + (static_cast<int>(row) % 2) * 0.5f, 1.0f);
            const float gv = std::fmod(v * 6, 1.0f);
            return grey(gu < 0.06f || gv < 0.1f ? 0.7f : 0.95f + 0.05f * gv);
        }
        case 11: {  // leaf: a midrib and veins
            const float du = std::abs(u - 0.5f);
            if (du < 0.03f) return grey(1.2f);
            // Adding du slants the veins, and since du is a distance from the midrib, both sides
            // mirror each other.
            const float vein = std::fmod(v * 10 + du * 6, 1.0f);
            return grey(vein < 0.12f ? 0.8f : 1.0f);
        }
        case 12: {  // dots
            const float gu = std::fmod(u * 4, 1.0f) - 0.5f, gv = std::fmod(v * 4, 1.0f) - 0.5f;
            return gu * gu + gv * gv < 0.06f ? grey(1.0f, 0.0f) : grey(1.0f);
        }
        default:
            return grey(1.0f);
    }
}

// Clamping comes first because converting an out-of-range float to an integer is undefined. Adding
// 0.5 rounds to nearest: a brightness of 1.2 arrives halved as 0.6 and is stored as 153.
uint8_t toByte(float f) {
    return static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

const std::vector<const char*>& textureNames() {
    return kNames;
}

int textureLayer(std::string_view name) {
    if (name.empty()) return 0;
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (size_t i = 0; i < kNames.size(); ++i)
        if (lower == kNames[i]) return static_cast<int>(i);
    // Starts at 1 so that "white" inside a longer name doesn't win: "WhiteSand" gives sand.
    // Otherwise list order decides, so "PoolWater" gives water (3), not pool (4).
    for (size_t i = 1; i < kNames.size(); ++i)
        if (lower.find(kNames[i]) != std::string::npos) return static_cast<int>(i);
    if (lower.find("sea") != std::string::npos || lower.find("ocean") != std::string::npos) return 3;
    if (lower.find("cash") != std::string::npos || lower.find("dollar") != std::string::npos) return 1;
    return 0;
}

bool isWaterLayer(int layer) {
    // These are the positions of "water" and "pool" in kNames and must follow any reordering.
    return layer == 3 || layer == 4;
}

std::vector<uint8_t> paintTexture(int layer) {
    std::vector<uint8_t> out(static_cast<size_t>(kTextureSize * kTextureSize * 4));
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x) {
            // The half-texel offset keeps u between 0.0078 and 0.9922, so cell numbers such as
            // int(u * 8) never reach 8.
            const float u = (static_cast<float>(x) + 0.5f) / kTextureSize;
            const float v = (static_cast<float>(y) + 0.5f) / kTextureSize;
            const Rgba c = paint(layer, u, v, x, y);
            uint8_t* p = &out[static_cast<size_t>((y * kTextureSize + x) * 4)];
            // Values above 1 brighten; stored halved so the shader can double them.
            p[0] = toByte(c.r * 0.5f);
            p[1] = toByte(c.g * 0.5f);
            p[2] = toByte(c.b * 0.5f);
            p[3] = toByte(c.a);
        }
    return out;
}

std::vector<std::vector<uint8_t>> paintTextures() {
    std::vector<std::vector<uint8_t>> layers;
    for (size_t l = 0; l < kNames.size(); ++l) layers.push_back(paintTexture(static_cast<int>(l)));
    return layers;
}

}  // namespace resort::gfx
