// A beach parasol whose canopy opens when the hero comes within 3 units, and which the tutorial may fold
// again. The canopy is blend shape 0 of the skinned mesh on the parasol or below it: 0 open, 100 closed.
// While open it shades the customers lying under it from the sun.
#pragma once

#include "customers/sun_shade.h"
#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class SkinnedMeshRenderer;

class Parasol : public Behaviour, public SunShade {
  public:
    RESORT_COMPONENT(Parasol)

    static constexpr float kOpenDistance = 3.0f;
    // How far from the pole, across the ground, an open canopy keeps the sun off.
    static constexpr float kShadeRadius = 2.0f;

    float closeTime = 0.25f;
    bool isOpen = false;

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void update() override;

    void openParasol();
    // Folds an open canopy with a chance of one in three; does nothing to one that is closed or opening.
    void openClose();

    bool Shades(const Vec3& point) const override;

  private:
    SkinnedMeshRenderer* FindMesh() const;
    void Fold(float from, float to);

    Ref<SkinnedMeshRenderer> mesh_;
    ObjectRef hero_;
};

}  // namespace resort
