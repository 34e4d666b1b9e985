// Draws the interface: screen canvases (labels in DejaVu Sans through stb_truetype, images with their
// fill amount), canvases placed in the world (price labels and fills on buy areas, notices over the
// hero), and the on-screen joystick.
//
// Conventions:
// - A Canvas on a root object is a screen canvas. A Canvas on an object with a parent (and no canvas
//   above it) is a world canvas: its rectangle is its own UiRect's size (100 x 100 without one) centred
//   on its pivot, one canvas unit being one local unit of its object (scale the object, e.g. 0.01).
// - Image sprites are procedural: "" or unknown names a plain rectangle; names containing "round" a
//   rounded rectangle, "circle", "knob" or "disc" a disc, "ring" a ring, "money", "cash" or "dollar" the
//   money icon, "arrow" a down-pointing arrow, "speaker" a loudspeaker with sound waves ("speaker muted" or
//   "speaker off": crossed out, without waves), "pie" a disc slice with no track (wheel sectors), "card" a
//   rectangle with gently rounded corners (menu panels and cards). A filled image fills left to right, a
//   disc or ring clockwise from the top over a faint track of the whole shape.
// - A screen canvas object turned about its z axis (local rotation) is drawn turned about its pivot, with
//   everything under it (a wheel and its sectors); layout and hit tests still ignore the turn.
// - A Label or Image on an object under no canvas is drawn in the world where its object is: a label
//   faces the camera, its text fontSize / 30 units tall (times the object's scale); an image is a 2 x 2
//   square in its object's local x-z plane (lying flat, facing up, unless the object is turned).
// - The joystick shows while the game holds the pointer, unless an object named "Joystick" exists and
//   is inactive (menus hide it that way).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/ui.h"
#include "platform/window/gl.h"
#include "platform/window/scene_renderer.h"

namespace resort {
class Input;
class Scene;
class GameObject;
class Canvas;
}  // namespace resort

namespace resort::gfx {

enum class SpriteShape { Rect, Rounded, Disc, Ring, Money, Arrow, Speaker, SpeakerMuted, Pie, Card };
SpriteShape spriteShapeOf(std::string_view spriteName);

// The interface's font and sprites painted into one mask, with its mipmaps (largest first, down to one
// texel), as RGBA texels whose alpha is the mask. No GL: it can be made on another thread while the
// window and its context open.
struct UiAtlas {
    std::vector<uint8_t> fontData;
    std::vector<unsigned char> bakedChars;  // stbtt_bakedchar[95]
    float ascent = 0.0f;
    std::vector<std::vector<uint8_t>> levels;
};
// Throws std::runtime_error when the font cannot be read or used.
UiAtlas bakeUiAtlas(const std::string& fontPath);

class UiPainter {
  public:
    // Need the GL context current. The interface is drawn with the scene renderer's program and drawing
    // state (see SceneRenderer::drawInterface), so the painter has no program of its own to build; the
    // renderer must outlive it. The first throws std::runtime_error when the font cannot be read.
    UiPainter(const std::string& fontPath, SceneRenderer& renderer);
    UiPainter(UiAtlas atlas, SceneRenderer& renderer);
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    // Canvases placed in the world and loose labels and images, after the 3D scene (depth tested, not
    // depth written). `camera` orients the loose labels, which face it.
    void drawWorld(const std::vector<WorldCanvas>& canvases, const std::vector<LooseUi>& loose,
                   const Mat4& viewProjection, const Quat& camera);
    // Screen canvases by sorting order, then the joystick; `screen` is the logical screen in pixels.
    void drawScreen(Scene& scene, const Viewport& viewport, Vec2 screen);

    // Follows the pointer every frame, drawn or not, so the joystick knows where the press began.
    void trackPointer(const Input& input);

    // Width in pixels of a line of text at a pixel size.
    float textWidth(std::string_view text, float pixelSize) const;

  private:
    // One piece: the unit square (or its half below the diagonal, a triangle) placed by `m` in the frame
    // being painted, with its atlas rectangle as a scale and an offset of the square's corners.
    struct Piece {
        Mat4 m{1.0f};
        Color color;
        Vec4 st{0.0f};
        bool triangle = false;
        // Later layers of one thing in the world sit a little nearer: the pieces write depth, and a text
        // must pass over its own shadow.
        int layer = 0;
    };
    struct Rect {
        Vec2 min{0.0f}, max{0.0f};
    };
    void quad(Vec2 a, Vec2 b, Vec2 uvA, Vec2 uvB, const Color& c);
    void sprite(SpriteShape s, const Rect& r, const Color& c, bool filled, float fill, bool yDown);
    void roundedRect(const Rect& r, float radius, const Color& c, float fillRight);
    void disc(Vec2 centre, float radius, const Color& c, float fill, bool ring, bool yDown);
    void text(std::string_view text, const Rect& r, float pixelSize, int alignment, const Color& c,
              bool yDown);
    // Solid shapes (no texture mask): a triangle, a thick segment, a thick arc (angles in radians from +x,
    // counter-clockwise as seen on screen), and the loudspeaker icon built from them.
    void triangle(Vec2 a, Vec2 b, Vec2 c, const Color& colour);
    void segment(Vec2 a, Vec2 b, float width, const Color& colour);
    void arc(Vec2 centre, float radius, float width, float from, float to, const Color& colour, bool yDown);
    void speaker(const Rect& r, const Color& c, bool muted, bool yDown);
    // Layout of one UI object, as in the UI service: `origin` and `scale` take the object's own units to
    // the canvas's output space (screen pixels, or the world canvas's local units).
    using Frame = UiFrame;
    void drawTree(GameObject& o, const Frame& parent, float alpha, bool yDown);
    // An axis-aligned piece of the disc's mask: a rectangle between two corners, or a right triangle
    // with its right angle at `r` (the mask lies in the atlas as in the frame, scaled by `uvPerUnit`).
    void maskRect(Vec2 a, Vec2 b, Vec2 centre, Vec2 centreUv, float uvPerUnit, const Color& c);
    void maskTriangle(Vec2 r, Vec2 p, Vec2 q, Vec2 centre, Vec2 centreUv, float uvPerUnit, const Color& c);
    // Turns the pieces made since `first` by `radians` (counter-clockwise as seen) about `centre`.
    void turnPieces(size_t first, Vec2 centre, float radians, bool yDown);
    // Moves the pieces from `first` on from their own frame into the world.
    void placePieces(size_t first, const Mat4& world);
    // Adds the pieces from `first` on, taken to clip space by `matrix`, to what the next draw shows;
    // with `lift`, later layers a little nearer.
    void emit(size_t first, size_t end, const Mat4& matrix, bool lift);
    void drawEmitted();

    SceneRenderer& renderer_;
    GLuint atlas_ = 0;
    std::vector<Piece> pieces_;
    std::vector<SceneRenderer::Instance> instances_;
    // One thing in the world (a canvas, a loose label or image): its pieces and its distance ahead.
    struct Thing {
        size_t first, end;
        float depth;
    };
    std::vector<Thing> things_;
    int layer_ = 0;
    std::vector<uint8_t> fontData_;
    std::vector<unsigned char>
        bakedChars_;  // stbtt_bakedchar[95], kept as bytes to keep stb out of this header
    float ascent_ = 0.0f;
    Vec2 pressPoint_{0.0f};
};

}  // namespace resort::gfx
