// Procedural textures, painted in code into the layers of one texture array so that differently textured
// objects still draw in one instanced call. A texel's alpha says how much the material's base colour
// tints it: 1 takes the colour fully (sand, wood), 0 keeps the painted colour (the money note's green,
// the white stripes of a parasol).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace resort::gfx {

constexpr int kTextureSize = 64;

// The layer names, in layer order; layer 0 is plain white (no texture).
const std::vector<const char*>& textureNames();
// The layer for a texture name (case-insensitive, also matching a name that contains a known one, e.g.
// "MoneyTexture"); 0 for none or an unknown name.
int textureLayer(std::string_view name);
// RGBA8 texels of one layer, kTextureSize squared, rows from v = 0.
std::vector<uint8_t> paintTexture(int layer);
// Every layer in order. No GL: it can be made on another thread while the window and its context open.
std::vector<std::vector<uint8_t>> paintTextures();
// Layers whose surface moves by itself (water): the shader animates them.
bool isWaterLayer(int layer);

}  // namespace resort::gfx
