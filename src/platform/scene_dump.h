// A canonical text form of a loaded scene, one line per object and per component, so that two ways of
// writing a scene file can be compared object for object (and a change to the resort reviewed as a diff).
#pragma once

#include <string>

namespace resort {

class Scene;

// Every object in file order: path, tag, active flag, local transform, then its components with their
// enabled flag and every visited field; then one copy of each template, made under a holder object.
// Copying the templates adds objects to `scene`, so dump a scene that is not going to be played.
std::string dumpSceneStructure(Scene& scene);

}  // namespace resort
