// Scene files that use prefab files: copies with their own changes, paths inside a prefab that follow
// each copy, prefabs inside prefabs and templates, and the files that are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/registry.h"
#include "platform/scene.h"
#include "platform/scene_loader.h"

namespace resort {
namespace {

// A component that holds one field of each kind these tests need: a number, a string, one object
// reference and a list of references. The JSON in this document sets the fields, and the tests
// read them back to see which object each path ended up pointing at.
struct PrefabProbe : Component {
    RESORT_COMPONENT(PrefabProbe)
    int amount = 1;
    // The defaults differ from the values the JSON writes (10 and 250 for the amount, "zone" for
    // the label), so a value that was never applied shows up as a failed check.
    std::string label = "none";
    ObjectRef target;
    std::vector<ObjectRef> targets;
    // The strings given here are the keys that scene and prefab JSON use for the fields. A key
    // outside this list is refused: "amout" in the table of bad cases gives "unknown field of
    // PrefabProbe".
    void visitFields(FieldVisitor& v) override {
        v("amount", amount);
        v("label", label);
        v("target", target);
        v("targets", targets);
    }
};
// Makes the type known by name, which the "type": "PrefabProbe" entries in the JSON rely on.
RESORT_REGISTER_COMPONENT(PrefabProbe);

namespace fs = std::filesystem;

// A prefab folder of its own for each test, written from the test's text.
class PrefabFolder {
  public:
    // The folder is named after the running test, so an object of this class can only be made
    // inside a test body. Two alive at once in the same test would share one directory, and the
    // second would wipe the files of the first. Keys are prefab names without the extension:
    // "station" becomes station.json.
    explicit PrefabFolder(const std::map<std::string, std::string>& files) {
        dir_ = fs::temp_directory_path() /
               ("resort_prefabs_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an earlier run may have left behind if it ended before its destructor ran; a
        // stale file could otherwise satisfy a prefab name that the test expects to be missing.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const auto& [name, text] : files) std::ofstream(dir_ / (name + ".json")) << text;
    }
    // Takes everything below the folder with it, including files a test added there itself.
    ~PrefabFolder() { fs::remove_all(dir_); }
    EngineConfig config() const {
        EngineConfig c;
        c.prefabDir = dir_.string();
        return c;
    }
    std::string dir() const { return dir_.string(); }

  private:
    fs::path dir_;
};

// The shared base prefab. Its "./" paths start at the root of the prefab and not at the object
// holding the component: Zone sits under Spot, yet its "./Model" means the Model beside Spot. "."
// is the prefab's root itself. "Hero" has no such prefix and is looked up from the scene's roots,
// so each scene here that is meant to load with this prefab also has a root object called Hero.
const char* const kStation = R"({
  "name": "Station",
  "tag": "Station",
  "components": [{"type": "PrefabProbe", "amount": 10, "target": "./Spot", "targets": [".", "./Spot/Zone", "Hero"]}],
  "children": [
    {"name": "Model", "active": false},
    {"name": "Spot", "position": [0, 0, 1], "children": [
      {"name": "Zone", "components": [{"type": "PrefabProbe", "target": "./Model"}]}
    ]}
  ]
})";

// A is a plain instance and B goes through two files, sunbed and then station, with changes made
// at both the variant and the scene. Checking A and B side by side shows that what is changed for
// one does not leak into the other.
TEST(ScenePrefabs, InstancesAreCopiesWithTheirOwnChangesAndPaths) {
    const PrefabFolder folder({{"station", kStation},
                               // A variant: a prefab made of another with a model of its own.
                               {"sunbed", R"({"prefab": "station", "name": "Sunbed", "overrides": {
                                   "Model": {"children": [{"name": "Bed", "scale": 2}]}}})"}});
    Engine engine(folder.config());
    auto scene = loadSceneFromString(engine, R"({
      "objects": [
        {"name": "Hero"},
        {"name": "Stations", "children": [
          {"prefab": "station", "name": "A", "position": [5, 0, 0]},
          {"prefab": "sunbed", "name": "B", "rotation": [0, 90, 0], "active": false, "tag": "Best",
           "components": {"PrefabProbe": {"amount": 250, "enabled": false}},
           "overrides": {"Spot": {"position": [0, 0, 3]},
                         "Spot/Zone": {"components": {"PrefabProbe": {"label": "zone", "target": "Hero"}},
                                       "children": [{"name": "Extra"}]}},
           "children": [{"name": "Pile", "components": [{"type": "PrefabProbe", "target": "Stations/B/Spot"}]}]}
        ]}
      ],
      "templates": [{"prefab": "station", "name": "Kiosk"}]
    })",
                                     "inline");

    GameObject* a = scene->find("Stations/A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->tag(), "Station");
    EXPECT_EQ(a->transform().localPosition(), Vec3(5, 0, 0));
    auto* pa = a->getComponent<PrefabProbe>();
    EXPECT_EQ(pa->amount, 10);
    EXPECT_EQ(pa->target.get(), scene->find("Stations/A/Spot")) << "./ paths follow the copy";
    ASSERT_EQ(pa->targets.size(), 3u);
    EXPECT_EQ(pa->targets[0].get(), a);
    EXPECT_EQ(pa->targets[1].get(), scene->find("Stations/A/Spot/Zone"));
    EXPECT_EQ(pa->targets[2].get(), scene->find("Hero")) << "paths from the roots stay as written";
    // Zone's "./Model" resolves to A's Model, a sibling of its parent, which proves the path is
    // measured from the instance's root.
    EXPECT_EQ(scene->find("Stations/A/Spot/Zone")->getComponent<PrefabProbe>()->target.get(),
              scene->find("Stations/A/Model"));
    EXPECT_EQ(scene->find("Stations/A/Model/Bed"), nullptr) << "a variant leaves its base alone";

    // B is inactive in the scene text, so this also relies on find() returning inactive objects.
    GameObject* b = scene->find("Stations/B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->tag(), "Best");
    EXPECT_FALSE(b->activeSelf());
    auto* pb = b->getComponent<PrefabProbe>();
    EXPECT_EQ(pb->amount, 250);
    EXPECT_FALSE(pb->enabled());
    // The path was written in station and reached B through sunbed, yet it still follows the
    // outermost instance, B.
    EXPECT_EQ(pb->target.get(), scene->find("Stations/B/Spot"));
    EXPECT_EQ(scene->find("Stations/B/Spot")->transform().localPosition(), Vec3(0, 0, 3));
    EXPECT_EQ(scene->find("Stations/A/Spot")->transform().localPosition(), Vec3(0, 0, 1));
    auto* zone = scene->find("Stations/B/Spot/Zone")->getComponent<PrefabProbe>();
    EXPECT_EQ(zone->label, "zone");
    // The override replaces the prefab's "./Model" with a path from the scene's roots.
    EXPECT_EQ(zone->target.get(), scene->find("Hero"));
    EXPECT_NE(scene->find("Stations/B/Spot/Zone/Extra"), nullptr);
    // A scale given as the single number 2 applies to all three axes. Bed exists only because
    // sunbed adds it under Model.
    EXPECT_EQ(scene->find("Stations/B/Model/Bed")->transform().localScale(), Vec3(2.0f));
    // Pile is written in the scene and not in a prefab, so it spells out the full path to B's
    // Spot.
    EXPECT_EQ(scene->find("Stations/B/Pile")->getComponent<PrefabProbe>()->target.get(),
              scene->find("Stations/B/Spot"));
    // Added children come after the prefab's own.
    ASSERT_EQ(b->transform().children().size(), 3u);
    EXPECT_EQ(b->transform().children()[2]->gameObject().name(), "Pile");

    // A template made from a prefab: each copy's paths point into that copy.
    const Template kiosk = scene->findTemplate("Kiosk");
    ASSERT_TRUE(kiosk);
    GameObject& copy = scene->instantiate(kiosk, Vec3(0.0f), kIdentityRotation);
    EXPECT_EQ(copy.name(), "Kiosk");
    EXPECT_EQ(copy.getComponent<PrefabProbe>()->target.get(), copy.findChild("Spot"));
    EXPECT_EQ(copy.findChild("Spot/Zone")->getComponent<PrefabProbe>()->target.get(),
              copy.findChild("Model"));
}

// Here the prefab is not the template's root but sits two levels down, under Row and Left. "./"
// and "." must therefore stop at the Station object and not at Row, the root of the copy.
TEST(ScenePrefabs, APrefabInsideATemplateKeepsItsPathsInsideTheCopy) {
    const PrefabFolder folder(std::map<std::string, std::string>{{"station", kStation}});
    Engine engine(folder.config());
    Scene& scene = engine.setScene(loadSceneFromString(engine, R"({
      "objects": [{"name": "Hero"}],
      "templates": [{"name": "Row", "children": [{"name": "Left", "children": [{"prefab": "station"}]}]}]
    })",
                                                       "inline"));
    GameObject& row = scene.instantiate(scene.findTemplate("Row"), Vec3(0.0f), kIdentityRotation);
    GameObject* station = row.findChild("Left/Station");
    ASSERT_NE(station, nullptr) << "an instance without a name keeps the prefab's";
    EXPECT_EQ(station->getComponent<PrefabProbe>()->target.get(), row.findChild("Left/Station/Spot"));
    EXPECT_EQ(station->getComponent<PrefabProbe>()->targets[0].get(), station);
}

// One refused input: the prefab files to write, the scene text that uses them, and what the error
// must say. Every string in expect has to occur in the same message.
struct BadPrefab {
    const char* what;
    std::map<std::string, std::string> prefabs;
    const char* scene;
    std::vector<std::string> expect;  // substrings of the one-line message
};

TEST(ScenePrefabs, RefusesBadInstancesAndPrefabsNamingBothFiles) {
    // The place comes first in a message, as file and object path; an object whose name is not
    // known yet appears as "(item 0)", its index. In the second case the scene uses a, a uses b,
    // and b names a again, so the error sits in b.json and the places that led there follow,
    // innermost first. Bad structure inside a prefab is reported at the prefab's file, while a bad
    // component field is reported at the instance, with the prefab noted after it.
    const BadPrefab cases[] = {
        {"a prefab that uses itself",
         {{"loop", R"({"name": "Loop", "children": [{"prefab": "loop"}]})"}},
         R"({"objects": [{"prefab": "loop"}]})",
         {"loop.json: Loop/(item 0): prefab: prefab \"loop\" includes itself (loop -> loop)",
          "used at inline: (item 0)"}},
        {"prefabs that use each other",
         {{"a", R"({"name": "A", "children": [{"prefab": "b"}]})"}, {"b", R"({"prefab": "a", "name": "B"})"}},
         R"({"objects": [{"name": "Root", "children": [{"prefab": "a"}]}]})",
         {"b.json: B: prefab: prefab \"a\" includes itself (a -> b -> a)",
          "a.json: A/(item 0), inline: Root/(item 0)"}},
        {"no such prefab",
         {},
         R"({"objects": [{"prefab": "nothing"}]})",
         {"inline: (item 0): prefab: ", "nothing.json: cannot open the prefab file"}},
        {"a path for a prefab name",
         {},
         R"({"objects": [{"prefab": "../scenes/Scene2"}]})",
         {"inline: (item 0): prefab: expected a prefab name"}},
        {"unknown key of an instance",
         {{"station", kStation}},
         R"({"objects": [{"prefab": "station", "child": []}]})",
         {"inline: Station: child: unknown key of a prefab instance"}},
        {"override of a missing object",
         {{"station", kStation}},
         R"({"objects": [{"prefab": "station", "name": "S", "overrides": {"Spot/Zon": {"active": false}}}]})",
         {"inline: S: overrides: the prefab has no object at \"Spot/Zon\""}},
        {"override of a missing component",
         {{"station", kStation}},
         R"({"objects": [{"prefab": "station", "overrides": {"Model": {"components": {"PrefabProbe": {}}}}}]})",
         {"inline: Station/Model: component PrefabProbe: the prefab's object has no component of this type"}},
        {"a name in an override",
         {{"station", kStation}},
         R"({"objects": [{"prefab": "station", "overrides": {"Model": {"name": "X"}}}]})",
         {"inline: Station/Model: name: unknown key of an override"}},
        {"a bad key inside the prefab",
         {{"bad", R"({"name": "Bad", "children": [{"name": "C", "scale": "big"}]})"}},
         R"({"objects": [{"name": "Row", "children": [{"prefab": "bad", "name": "Mine"}]}]})",
         {"bad.json: Bad/C: scale: expected [x, y, z] or one number", "(prefab used at inline: Row/Mine)"}},
        {"a bad field inside the prefab",
         {{"bad", R"({"name": "Bad", "components": [{"type": "PrefabProbe", "amout": 3}]})"}},
         R"({"objects": [{"prefab": "bad", "name": "Mine"}]})",
         {"inline: Mine: PrefabProbe.amout: unknown field of PrefabProbe", "(component from prefab ",
          "bad.json)"}},
        {"a prefab path that names nothing",
         {{"bad", R"({"name": "Bad", "components": [{"type": "PrefabProbe", "target": "./Nope"}]})"}},
         R"({"objects": [{"prefab": "bad", "name": "Mine"}]})",
         {"inline: Mine: PrefabProbe.target: no object at path \"Mine/Nope\"", "bad.json)"}},
        {"malformed prefab JSON",
         {{"bad", "{\"name\": \"Bad\",}"}},
         R"({"objects": [{"prefab": "bad"}]})",
         {"bad.json:1:16: malformed JSON", "(prefab used at inline: (item 0))"}},
    };
    for (const BadPrefab& c : cases) {
        SCOPED_TRACE(c.what);
        // Made and destroyed once per case, so the directory they share by name starts out with
        // only this case's files.
        const PrefabFolder folder(c.prefabs);
        Engine engine(folder.config());
        try {
            loadSceneFromString(engine, c.scene, "inline");
            // Reached only if the load did not throw, which is a failure for every case in the
            // table.
            ADD_FAILURE() << "loaded";
        } catch (const SceneError& e) {
            const std::string msg = e.what();
            EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
            for (const std::string& part : c.expect) EXPECT_NE(msg.find(part), std::string::npos) << msg;
        }
    }
}

// Two limits are tested: the total number of objects after prefabs are expanded, and the depth of
// nesting counted across files.
TEST(ScenePrefabs, RefusesPrefabsThatMultiplyOrNestBeyondTheLimits) {
    // Ten copies of the next prefab, six files deep: a million objects from a few lines.
    std::map<std::string, std::string> files;
    // Each of p0 to p4 holds ten instances of the next file, and p5 is a leaf, since its children
    // would name p6, which is never written. Fully expanded, p0 comes to 1 + 10 + 100 + 1000 +
    // 10000 + 100000 = 111111 objects, above the limit of 100000.
    for (int level = 0; level < 6; ++level) {
        std::string children;
        for (int i = 0; i < 10; ++i)
            children += std::string(i ? ", " : "") + R"({"prefab": "p)" + std::to_string(level + 1) +
                        R"(", "name": "C)" + std::to_string(i) + "\"}";
        files["p" + std::to_string(level)] =
            R"({"name": "P", "children": [)" + (level < 5 ? children : std::string()) + "]}";
    }
    // Forty levels in one prefab, used forty levels down.
    std::string tall = R"({"name": "T")";
    // The root plus 39 nested children makes 40 levels, which is within the limit of 64 when used
    // at the top of a scene.
    for (int i = 0; i < 39; ++i) tall += R"(, "children": [{"name": "T")";
    for (int i = 0; i < 39; ++i) tall += "}]";
    files["tall"] = tall + "}";
    std::string deep = R"({"name": "R")";
    for (int i = 0; i < 39; ++i) deep += R"(, "children": [{"name": "R")";
    // The prefab goes under the 40th R, so its root is at level 41 and its deepest object would be
    // at level 80. Level 64 is the 24th T, and its child is the first one refused.
    deep += R"(, "children": [{"prefab": "tall"}])";
    for (int i = 0; i < 39; ++i) deep += "}]";
    deep += "}";

    const PrefabFolder folder(files);
    Engine engine(folder.config());
    // Each pair is a scene and a piece of the message it must produce. The last two differ in when
    // the depth is noticed: in the third scene tall is first used at the top, where it fits, so
    // the later refusal names the whole prefab and not an object inside it.
    for (const auto& [scene, expect] : std::vector<std::pair<std::string, std::string>>{
             {R"({"objects": [{"prefab": "p0"}]})", "more than 100000 objects (prefab copies included)"},
             // Too deep where first used: refused while the prefab is read.
             {R"({"objects": [)" + deep + "]}",
              "tall.json: T/T/T/T/T/T/T/T/T/T/T/T/T/T/T/T/T/T/T/T/T/T/T/T/(item 0): objects nested deeper "
              "than 64 levels (prefab used at inline: R/R/R"},
             // Read at the top, then used deep down.
             {R"({"objects": [{"prefab": "tall"}, )" + deep + "]}",
              "objects nested deeper than 64 levels with prefab \"tall\""}}) {
        try {
            loadSceneFromString(engine, scene, "inline");
            ADD_FAILURE() << "loaded";
        } catch (const SceneError& e) {
            EXPECT_NE(std::string(e.what()).find(expect), std::string::npos) << e.what();
        }
    }
}

// Only sceneDir is set, to game/scenes, and the prefab has to be found in game/prefabs, its
// sibling.
TEST(ScenePrefabs, ThePrefabFolderDefaultsToTheOneBesideTheScenes) {
    const PrefabFolder folder(std::map<std::string, std::string>{{"station", kStation}});
    // Built inside the test's own folder so that the folder's destructor removes it too.
    const fs::path root = fs::path(folder.dir()) / "game";
    fs::create_directories(root / "scenes");
    fs::create_directories(root / "prefabs");
    fs::copy_file(fs::path(folder.dir()) / "station.json", root / "prefabs" / "station.json");
    // The temporary stream closes at the end of this statement, so the scene is fully on disk
    // before it is loaded.
    std::ofstream(root / "scenes" / "Level.json")
        << R"({"objects": [{"name": "Hero"}, {"prefab": "station"}]})";
    EngineConfig config;
    config.sceneDir = (root / "scenes").string();
    Engine engine(config);
    // Zone is written only in station.json, so finding it proves that the prefab was read from the
    // default folder.
    EXPECT_NE(loadSceneByName(engine, "Level")->find("Station/Spot/Zone"), nullptr);
}

}  // namespace
}  // namespace resort
