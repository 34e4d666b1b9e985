/*
 * Lets a button load a scene: Open asks the engine for sceneName, which visitFields exposes as a
 * field.
 */
#include "menus/lesson_button.h"

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/ui.h"

namespace resort {

RESORT_REGISTER_COMPONENT(LessonButton);
RESORT_BUTTON_ACTION(LessonButton, Open);

void LessonButton::visitFields(FieldVisitor& v) {
    v("sceneName", sceneName);
}

void LessonButton::Open() {
    engine().requestSceneLoad(sceneName);
}

}  // namespace resort
