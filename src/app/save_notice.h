// The on-screen line that tells the player their progress is not being saved: a small label along the
// top of the screen, above every other canvas, shown only while the store refuses saves.
#pragma once

#include <string>

namespace resort {

class Scene;

// Name of the notice's canvas object in the running scene.
inline constexpr const char* kSaveNoticeName = "SaveProblemNotice";

// Shows `problem` (hidden when empty), making the notice in this scene the first time it is needed.
void showSaveProblem(Scene& scene, const std::string& problem);

}  // namespace resort
