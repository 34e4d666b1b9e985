// The play screen's way into the water-gun lesson: a button's target that loads the lesson scene.
#pragma once

#include <string>

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class LessonButton : public Behaviour {
  public:
    RESORT_COMPONENT(LessonButton)

    std::string sceneName = "Lesson";

    void visitFields(FieldVisitor& v) override;
    void Open();
};

}  // namespace resort
