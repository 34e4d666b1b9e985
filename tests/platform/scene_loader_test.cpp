/*
 * Feeds scene files and JSON text to the loader and checks what it builds or how it refuses. Two
 * component types made for this purpose cover references and the kinds of field a file can set,
 * and fixture files supply the larger scenes. Bad input runs through tables in which each row is
 * loaded with a fresh engine, must throw SceneError, and must have given pieces of text in its
 * message. The last tests cover the size limit, loading by name, and what becomes of the running
 * scene when a load fails.
 */
#include "platform/scene_loader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace resort {
namespace {

// The target for component references; the id tells which marker a reference has reached.
struct LoaderMarker : Component {
    RESORT_COMPONENT(LoaderMarker)
    int id = 0;
    void visitFields(FieldVisitor& v) override { v("id", id); }
};

// One member for each kind of field the loader tests set, single and in lists. The defaults matter
// as well, because a field that a file leaves out must keep them.
struct LoaderProbe : Behaviour {
    RESORT_COMPONENT(LoaderProbe)
    bool flag = false;
    // Not zero, so a skipped field can be told from one that was cleared; the template test also
    // expects 3 in a fresh copy.
    int count = 3;
    float speed = 1.0f;
    std::string label = "none";
    Vec2 offset{0.0f};
    Vec3 point{0.0f};
    Vec4 colour{1.0f};
    Vec4 tint{1.0f};
    ObjectRef target;
    Ref<LoaderMarker> marker;
    Template spawn;
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<std::string> names;
    std::vector<Vec3> points;
    std::vector<Vec4> colours;
    std::vector<ObjectRef> targets;
    std::vector<Ref<LoaderMarker>> markers;
    // Not passed to visitFields, so no file can set it. It stays at -1 unless onAttach runs, and
    // 1.0 there would mean that onAttach ran before the fields were read.
    float speedAtAttach = -1.0f;

    void onAttach() override { speedAtAttach = speed; }
    // The string is both the key looked for in the file and the name shown in messages, as in
    // "LoaderProbe.count", so renaming one breaks the fixtures and the expected texts.
    void visitFields(FieldVisitor& v) override {
        v("flag", flag);
        v("count", count);
        v("speed", speed);
        v("label", label);
        v("offset", offset);
        v("point", point);
        v("colour", colour);
        v("tint", tint);
        v("target", target);
        v("marker", marker);
        v("spawn", spawn);
        v("ints", ints);
        v("floats", floats);
        v("names", names);
        v("points", points);
        v("colours", colours);
        v("targets", targets);
        v("markers", markers);
    }
};

RESORT_REGISTER_COMPONENT(LoaderMarker);
RESORT_REGISTER_COMPONENT(LoaderProbe);

const std::string kFixtures = RESORT_FIXTURE_DIR;

// Loading by name searches sceneDir. Tests that use loadSceneFile pass a whole path and can do
// with a default engine.
EngineConfig fixtureConfig() {
    EngineConfig config;
    config.sceneDir = kFixtures;
    return config;
}

void expectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// The fixture holds two roots, Resort and Hero, with references running both ways through the
// file. That forces the loader to resolve paths after all objects exist and not while it reads
// them.
TEST(SceneLoader, LoadsObjectsTransformsAndEveryFieldKind) {
    Engine engine;
    std::unique_ptr<Scene> scene = loadSceneFile(engine, kFixtures + "/loader_basic.json");
    // The scene takes its name from the file, without folder or extension.
    EXPECT_EQ(scene->name(), "loader_basic");
    ASSERT_EQ(scene->roots().size(), 2u);

    GameObject* terminal = scene->find("Resort/Terminal1");
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(terminal->tag(), "Station");
    expectNear(terminal->transform().localPosition(), Vec3(1, 2, 3));
    expectNear(terminal->transform().localEulerAngles(), Vec3(0, 90, 0));
    expectNear(terminal->transform().localScale(), Vec3(2, 2, 2));
    GameObject* way = scene->find("Resort/Terminal1/WayPoint");
    ASSERT_NE(way, nullptr);
    EXPECT_FALSE(way->activeSelf());
    EXPECT_EQ(way->getComponent<LoaderMarker>()->id, 4);
    EXPECT_TRUE(scene->find("Resort")->activeSelf());
    EXPECT_EQ(scene->find("Resort")->tag(), "Untagged");

    auto* p = terminal->getComponent<LoaderProbe>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->count, 7);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    // speedAtAttach copies speed at the moment of attaching, so 2.5 proves the order, where the
    // default would have left 1.
    EXPECT_FLOAT_EQ(p->speedAtAttach, 2.5f) << "fields are set before onAttach";
    EXPECT_EQ(p->label, "$ 20");
    EXPECT_EQ(p->offset, Vec2(1, 2));
    EXPECT_EQ(p->point, Vec3(4, 5, 6));
    EXPECT_NEAR(p->colour.r, 1.0f, 1e-6f);
    // Colour channels written as bytes are divided by 255, not 256: 128 becomes about 0.502 and
    // the alpha of 64 about 0.251.
    EXPECT_NEAR(p->colour.g, 128 / 255.0f, 1e-6f);
    EXPECT_NEAR(p->colour.b, 0.0f, 1e-6f);
    EXPECT_NEAR(p->colour.a, 64 / 255.0f, 1e-6f);
    EXPECT_EQ(p->tint, Vec4(0.5f, 0.25f, 1.0f, 1.0f)) << "three numbers make an opaque colour";
    // A forward reference: Hero comes after Resort in the file.
    EXPECT_EQ(p->target.get(), scene->find("Hero/StackParent"));
    // A component reference names an object by path, and the loader fetches the component of the
    // field's type from it.
    EXPECT_EQ(p->marker.get(), way->getComponent<LoaderMarker>());
    EXPECT_EQ(p->spawn.name(), "Coin");
    EXPECT_EQ(p->ints, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p->floats, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(p->names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(p->points, (std::vector<Vec3>{Vec3(1, 0, 0), Vec3(0, 1, 0)}));
    EXPECT_EQ(p->colours, (std::vector<Vec4>{Vec4(0, 0, 0, 1), Vec4(1, 1, 1, 0.5f)}));
    ASSERT_EQ(p->targets.size(), 3u);
    EXPECT_EQ(p->targets[0].get(), scene->find("Hero"));
    // A null in a list keeps its place as an empty reference, so the entries behind it do not
    // shift.
    EXPECT_FALSE(p->targets[1]);
    EXPECT_EQ(p->targets[2].get(), scene->find("Resort"));
    ASSERT_EQ(p->markers.size(), 1u);
    EXPECT_EQ(p->markers[0].get(), way->getComponent<LoaderMarker>());

    auto* heroProbe = scene->find("Hero")->getComponent<LoaderProbe>();
    EXPECT_FALSE(heroProbe->enabled());
    EXPECT_EQ(heroProbe->count, 3) << "absent fields keep the constructor's value";
    EXPECT_EQ(heroProbe->label, "none");
    EXPECT_TRUE(scene->findTemplate("Coin"));
}

// Each copy has to be built as its own objects with its own references, while references that lead
// out of the template go to the shared scene.
TEST(SceneLoader, TemplateCopiesGetTheirOwnObjectsAndReferences) {
    Engine engine;
    Scene& scene = engine.setScene(loadSceneFile(engine, kFixtures + "/loader_basic.json"));
    const Template coin = scene.findTemplate("Coin");
    const size_t before = scene.objectCount();
    GameObject& a = scene.instantiate(coin, Vec3(1, 0, 0), kIdentityRotation);
    GameObject& b = scene.instantiate(coin, Vec3(2, 0, 0), kIdentityRotation);
    // The template is two objects, Coin and its child Shine, so two copies add 4.
    EXPECT_EQ(scene.objectCount(), before + 4);
    EXPECT_NE(&a, &b);
    EXPECT_EQ(a.name(), "Coin");
    expectNear(a.transform().localScale(), Vec3(0.5f));

    auto* pa = a.getComponent<LoaderProbe>();
    auto* pb = b.getComponent<LoaderProbe>();
    ASSERT_TRUE(pa && pb);
    EXPECT_NE(pa, pb);
    EXPECT_EQ(pa->target.get(), a.findChild("Shine")) << "./ paths resolve inside the copy";
    EXPECT_EQ(pb->target.get(), b.findChild("Shine"));
    EXPECT_EQ(pa->marker.get(), a.getComponent<LoaderMarker>());
    EXPECT_EQ(pa->spawn.name(), "Spark") << "a copy's template fields name templates of the scene";
    EXPECT_EQ(a.getComponent<LoaderMarker>()->id, 9);
    // This path has no "./" in front, so it is looked up in the scene, and the copies would all
    // point at the same Hero.
    EXPECT_EQ(a.findChild("Shine")->getComponent<LoaderProbe>()->target.get(), scene.find("Hero"));

    // Changing one copy leaves the template and the other copies alone.
    pa->count = 50;
    GameObject& c = scene.instantiate(coin, Vec3(0.0f), kIdentityRotation);
    EXPECT_EQ(c.getComponent<LoaderProbe>()->count, 3);

    // Checked at load, a path outside the template that is gone in play reads null instead of failing.
    scene.destroy(*scene.find("Hero"));
    // Hero is gone when this copy is made. The load has already proved the path good once, so its
    // absence now is an event of play and not a mistake in the file.
    GameObject& d = scene.instantiate(coin, Vec3(0.0f), kIdentityRotation);
    EXPECT_FALSE(d.findChild("Shine")->getComponent<LoaderProbe>()->target);
}

// The loader accepts more than strict JSON here: both comment styles pass, one number as scale
// stands for all three axes, and null is valid for an object, a component and a template reference
// alike.
TEST(SceneLoader, AcceptsCommentsUniformScaleAndNullReferences) {
    Engine engine;
    auto scene = loadSceneFromString(engine, R"({
        /* block */ "objects": [ // line
          {"name": "A", "scale": 3, "components": [{"type": "LoaderProbe", "target": null, "spawn": null,
                                                    "marker": null}]}
        ]})",
                                     "inline");
    GameObject* a = scene->find("A");
    ASSERT_NE(a, nullptr);
    expectNear(a->transform().localScale(), Vec3(3.0f));
    EXPECT_FALSE(a->getComponent<LoaderProbe>()->target);
}

// All substrings of a row have to occur in its message; text around them may change without
// touching the table.
struct BadCase {
    const char* what;
    const char* json;
    std::vector<std::string> expect;  // substrings of the message
};

TEST(SceneLoader, RefusesBadFilesWithOneMessageNamingFileObjectAndField) {
    // Syntax errors give line and column, both counted from 1: in the first row 2:16 is the brace
    // after the trailing comma. Errors of content give the object's path and then the key or
    // "Component.field". Each row has one mistake, so the message cannot be about something else.
    // The whole number 3000000000 is refused because it is beyond the int limit of 2147483647.
    const BadCase cases[] = {
        {"malformed JSON", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", {"bad.json:2:16: malformed JSON"}},
        {"empty text", "", {"bad.json:1:1: malformed JSON"}},
        {"top level not an object", "[]", {"bad.json: top level"}},
        {"unknown top-level key", R"({"object": []})", {"top level: object: unknown key"}},
        {"object without name", R"({"objects": [{"tag": "x"}]})", {"(item 0): name: missing"}},
        {"name with slash", R"({"objects": [{"name": "a/b"}]})", {"a/b: name:"}},
        {"unknown object key",
         R"({"objects": [{"name": "A", "children": [{"name": "B", "postion": [0,0,0]}]}]})",
         {"bad.json: A/B: postion: unknown key"}},
        {"bad position",
         R"({"objects": [{"name": "A", "position": [0, 0]}]})",
         {"A: position: expected [x, y, z]"}},
        {"bad active", R"({"objects": [{"name": "A", "active": 1}]})", {"A: active: expected true or false"}},
        {"unknown component type",
         R"({"objects": [{"name": "Resort", "children": [{"name": "Terminal1", "components": [{"type": "Nope"}]}]}]})",
         {"bad.json: Resort/Terminal1: component Nope: unknown component type"}},
        {"component without type",
         R"({"objects": [{"name": "A", "components": [{"id": 1}]}]})",
         {"A: components: a component needs \"type\""}},
        {"unknown field",
         R"({"objects": [{"name": "A", "components": [{"type": "LoaderProbe", "sped": 1}]}]})",
         {"bad.json: A: LoaderProbe.sped: unknown field"}},
        {"string for a number",
         R"({"objects": [{"name": "A", "components": [{"type": "LoaderProbe", "speed": "x"}]}]})",
         {"A: LoaderProbe.speed: expected a number, got \"x\""}},
        {"fraction for an int",
         R"({"objects": [{"name": "A", "components": [{"type": "LoaderProbe", "count": 1.5}]}]})",
         {"LoaderProbe.count: expected a whole number"}},
        {"int overflow",
         R"({"objects": [{"name": "A", "components": [{"type": "LoaderProbe", "count": 3000000000}]}]})",
         {"LoaderProbe.count: expected a whole number"}},
        {"float overflow",
         R"({"objects": [{"name": "A", "components": [{"type": "LoaderProbe", "speed": 1e300}]}]})",
         {"LoaderProbe.speed: expected a number"}},
        {"number for a bool",
         R"({"objects": [{"name": "A", "components": [{"type": "LoaderProbe", "flag": 1}]}]})",
         {"LoaderProbe.flag: expected true or false"}},
        {"short vector",
         R"({"objects": [{"name": "A", "components": [{"type": "LoaderProbe", "point": [1, 2]}]}]})",
         {"LoaderProbe.point: expected [x, y, z]"}},
        {"bad colour",
         R"({"objects": [{"name": "A", "components": [{"type": "LoaderProbe", "colour": "#12345G"}]}]})",
         {"LoaderProbe.colour: expected"}},
        {"bad list element",
         R"({"objects": [{"name": "A", "components": [{"type": "LoaderProbe", "ints": [1, "two"]}]}]})",
         {"LoaderProbe.ints: expected a whole number"}},
        {"number for a reference",
         R"({"objects": [{"name": "A", "components": [{"type": "LoaderProbe", "target": 5}]}]})",
         {"LoaderProbe.target: expected an object path or null"}},
        {"reference names no object",
         R"({"objects": [{"name": "Resort", "children": [{"name": "Terminal1", "children": [{"name": "WayPoint",
             "components": [{"type": "LoaderProbe", "target": "Hero/Nope"}]}]}]}]})",
         {"bad.json: Resort/Terminal1/WayPoint: LoaderProbe.target: no object at path \"Hero/Nope\""}},
        {"reference in a list names no object",
         R"({"objects": [{"name": "A", "components": [{"type": "LoaderProbe", "targets": ["A", "B"]}]}]})",
         {"A: LoaderProbe.targets: no object at path \"B\""}},
        {"component reference to an object without it",
         R"({"objects": [{"name": "A", "components": [{"type": "LoaderProbe", "marker": "A"}]}]})",
         {"A: LoaderProbe.marker: \"A\" carries no component"}},
        {"relative path outside a template",
         R"({"objects": [{"name": "A", "components": [{"type": "LoaderProbe", "target": "./B"}]}]})",
         {"A: LoaderProbe.target:", "only allowed in a template"}},
        {"missing template",
         R"({"objects": [{"name": "A", "components": [{"type": "LoaderProbe", "spawn": "Ghost"}]}]})",
         {"A: LoaderProbe.spawn: no template of that name"}},
        {"duplicate template", R"({"templates": [{"name": "T"}, {"name": "T"}]})", {"template T: name:"}},
        {"bad field inside a template",
         R"({"templates": [{"name": "T", "children": [{"name": "Body", "components": [{"type": "LoaderProbe",
             "count": "many"}]}]}]})",
         {"bad.json: template T/Body: LoaderProbe.count: expected a whole number"}},
        {"template path into itself names nothing",
         R"({"templates": [{"name": "T", "components": [{"type": "LoaderProbe", "target": "./Body/Hair"}]}]})",
         {"template T: LoaderProbe.target: no object at path \"./Body/Hair\""}},
        {"template path into the scene names nothing",
         R"({"templates": [{"name": "T", "components": [{"type": "LoaderProbe", "target": "Hero"}]}]})",
         {"template T: LoaderProbe.target: no object at path \"Hero\""}},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine for each row, so nothing a refused load leaves behind can affect the next.
        Engine engine;
        try {
            loadSceneFromString(engine, c.json, "bad.json");
            // Records the failure and goes on, so one file that wrongly loads does not hide the
            // rows behind it. An exception of another type is not caught here and ends the test as
            // failed.
            ADD_FAILURE() << "loaded";
        } catch (const SceneError& e) {
            const std::string msg = e.what();
            // The message must stay on one line even when the file has several.
            EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
            for (const std::string& part : c.expect) EXPECT_NE(msg.find(part), std::string::npos) << msg;
        }
    }
}

// Repeats the opening and closing text around the middle: two levels of "[" and "]" around "1"
// give "[[1]]".
std::string nested(int levels, const std::string& open, const std::string& inner, const std::string& close) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += open;
    s += inner;
    for (int i = 0; i < levels; ++i) s += close;
    return s;
}

// The surface sits on the child and the position on its parent, so the loader has to judge the box
// in world space. Size and position are pasted in as JSON text, which lets a caller write numbers
// such as 1e38.
std::string surface(const char* size, const char* position = "[0, 0, 0]") {
    return std::string(R"({"objects": [{"name": "Beach", "position": )") + position +
           R"(, "children": [{"name": "Big", "components": [{"type": "NavSurface", "size": )" + size +
           "}]}]}]}";
}

// Files made to break the loader: each is refused with one line naming the file and where, and nothing
// in them reaches the message raw.
TEST(SceneLoader, RefusesHostileFilesWithOneLine) {
    // Each level opens an object and an array, so these 10,000 levels are 20,000 for the parser. A
    // parser that recursed without a limit could run out of stack, which no catch can handle.
    const std::string deepChildren =
        R"({"objects": [)" + nested(10000, R"({"name": "A", "children": [)", "", "]}") + "]}";
    const std::string deepArrays =
        R"({"objects": [{"name": "A", "components": [{"type": "LoaderProbe", "ints": )" +
        nested(100000, "[", "1", "]") + "}]}]}";
    struct HostileCase {
        const char* what;
        // An owned string, since several rows are put together at run time, whereas the table
        // above holds literals.
        std::string json;
        std::vector<std::string> expect;  // substrings of the message
    };
    // Numbers are checked twice: 1e400 does not fit a double and fails in the parser with its
    // position, while 1e300 does fit and fails later at the float field. In the row with two
    // surfaces, centres 8000 and 4000 apart plus a box of 1 m make the 8001 x 4001 m, though
    // neither box is too large alone. Bytes outside printable ASCII are expected as escapes such
    // as \x1b.
    const HostileCase cases[] = {
        {"a number beyond the double range",
         R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})",
         {"hostile.json:1:41: malformed JSON: number out of range: 1e400"}},
        {"a negative one",
         "{\"objects\": [\n{\"name\": \"A\", \"scale\": -2.5e308}]}",
         {"hostile.json:2:24: malformed JSON: number out of range: -2.5e308"}},
        {"a whole number of 400 digits",
         R"({"objects": [{"name": "A", "components": [{"type": "LoaderProbe", "count": )" +
             std::string(400, '9') + "}]}]}",
         {"malformed JSON: number out of range: 999999999999999999999999..."}},
        {"a number in the double range but not the float range",
         R"({"objects": [{"name": "A", "components": [{"type": "LoaderProbe", "speed": 1e300}]}]})",
         {"A: LoaderProbe.speed: expected a number, got 1e+300"}},
        {"children 10,000 deep", deepChildren, {"hostile.json:1:", "nested deeper than 128 levels"}},
        {"arrays 100,000 deep", deepArrays, {"hostile.json:1:", "nested deeper than 128 levels"}},
        {"objects deeper than the object limit",
         R"({"objects": [)" + nested(70, R"({"name": "A", "children": [)", "", "]}") + "]}",
         {"nested deeper than"}},
        {"a walkable surface too large",
         surface("[1e6, 1, 1e6]"),
         {"hostile.json: Beach/Big: NavSurface: the box reaches beyond 10000 m"}},
        {"one whose area overflows", surface("[1e38, 1, 1e38]"), {"hostile.json: Beach/Big: NavSurface"}},
        {"one placed far out", surface("[1, 1, 1]", "[3e38, 0, 0]"), {"hostile.json: Beach/Big: NavSurface"}},
        {"surfaces whose area is too large together",
         R"({"objects": [{"name": "A", "position": [-4000, 0, 0], "components": [{"type": "NavSurface"}]},
                         {"name": "B", "position": [4000, 0, 4000], "components": [{"type": "NavSurface"}]}]})",
         {"hostile.json: navigation area 8001 x 4001 m is too large"}},
        {"a template that copies itself",
         R"({"templates": [{"name": "Coin", "children": [{"name": "Pile", "components": [
              {"type": "LoaderProbe", "spawn": "Coin"}]}]}]})",
         {"hostile.json: template Coin/Pile: LoaderProbe.spawn: template \"Coin\" would copy itself without "
          "end "
          "(Coin -> Coin)"}},
        {"templates that copy each other",
         R"({"templates": [{"name": "A", "components": [{"type": "LoaderProbe", "spawn": "B"}]},
                           {"name": "B", "components": [{"type": "LoaderProbe", "spawn": "C"}]},
                           {"name": "C", "components": [{"type": "LoaderProbe", "spawn": "A"}]}]})",
         {"template C: LoaderProbe.spawn: template \"A\" would copy itself without end (A -> B -> C -> A)"}},
        {"control characters and other bytes in names and keys",
         "{\"objects\": [{\"name\": \"\\u001b[31mRed\\n\", \"caf\xc3\xa9\": 1}]}",
         {"hostile.json: \\x1b[31mRed\\x0a: caf\\xc3\\xa9: unknown key"}},
        {"raw bytes in malformed JSON", "{\"objects\": [\x01\x02]}", {"hostile.json:1:14: malformed JSON:"}},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        try {
            loadSceneFromString(engine, c.json, "hostile.json");
            ADD_FAILURE() << "loaded";
        } catch (const SceneError& e) {
            const std::string msg = e.what();
            // A ceiling on the message, so that a name or number of any length in the file cannot
            // swell it.
            EXPECT_LE(msg.size(), 1003u);
            // Printable ASCII runs from 0x20 to 0x7e. Where char is signed, bytes from 0x80 up are
            // negative and fail the first half of the test; where it is unsigned they fail the
            // second.
            for (const char ch : msg)
                EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << "raw byte " << static_cast<int>(ch) << " in " << msg;
            for (const std::string& part : c.expect) EXPECT_NE(msg.find(part), std::string::npos) << msg;
        }
    }
}

TEST(SceneLoader, RefusesFilesBeyondTheSizeLimitWhileReading) {
    Engine engine;
    try {
        // This device never ends and has no size to ask for beforehand, so the limit must be
        // applied to the bytes as they are read. A loader that first read to the end would not
        // come back.
        loadSceneFile(engine, "/dev/zero");
        ADD_FAILURE() << "loaded";
    } catch (const SceneError& e) {
        EXPECT_EQ(std::string(e.what()), "/dev/zero: larger than 16 MB, the limit for scene files");
    }
    // 17 MB of blanks is valid JSON apart from its length, so nothing but the size limit can
    // refuse it. Text given directly obeys the same limit as a file.
    const std::string huge = R"({"objects": [)" + std::string(size_t{17} << 20, ' ') + "]}";
    EXPECT_THROW(loadSceneFromString(engine, huge, "huge.json"), SceneError);
    // Just under the limit still loads.
    const std::string large = R"({"objects": [)" + std::string((size_t{16} << 20) - 100, ' ') + "]}";
    EXPECT_NO_THROW(loadSceneFromString(engine, large, "large.json"));
}

TEST(SceneLoader, LoadsByNameFromTheSceneFolderOnly) {
    Engine engine(fixtureConfig());
    std::unique_ptr<Scene> scene = loadSceneByName(engine, "loader_basic");
    EXPECT_EQ(scene->name(), "loader_basic");
    EXPECT_NE(scene->find("Hero"), nullptr);

    // Empty names, separators of both kinds, leading dots and double dots anywhere are refused for
    // the name itself. The expected text shows that the name was rejected, where a mere failure to
    // open a file would read differently.
    for (const char* name :
         {"", "../fixtures/loader_basic", "..", ".hidden", "a/b", "a\\b", "/etc/passwd", "x..y"}) {
        SCOPED_TRACE(name);
        try {
            loadSceneByName(engine, name);
            ADD_FAILURE() << "accepted";
        } catch (const SceneError& e) {
            EXPECT_NE(std::string(e.what()).find("not a plain name"), std::string::npos) << e.what();
        }
    }
    try {
        loadSceneByName(engine, "NoSuchScene");
        ADD_FAILURE() << "loaded";
    } catch (const SceneError& e) {
        // A plain name without a file gets past the name check, and the message then gives the
        // full path that was tried, extension included.
        EXPECT_NE(std::string(e.what()).find(kFixtures + "/NoSuchScene.json"), std::string::npos) << e.what();
    }
}

// The new scene has to be loaded completely before it takes the old one's place. Replacing first
// would leave the engine with no scene, or half of one, when the load throws.
TEST(SceneLoader, AFailedLoadLeavesTheRunningSceneInPlace) {
    Engine engine(fixtureConfig());
    Scene& first = engine.loadSceneNow("loader_basic");
    EXPECT_THROW(engine.loadSceneNow("loader_bad_template"), SceneError);
    EXPECT_EQ(engine.scene(), &first);
    EXPECT_NE(first.find("Hero"), nullptr);
    // The old scene must still run a frame after the failure, not merely be pointed at.
    engine.frame(1.0f / 60);
}

}  // namespace
}  // namespace resort
