/*
 * Checks the JSON that StateWriter produces and the way it is put on disk. Child writers and lists
 * returned by object, array and addObject are handles into the same document, so values set
 * through them appear in the parent's output. Component fields reach the writer through
 * visitFields, with object references written as scene paths and templates as names. The file test
 * then covers replacement, failure and the refusal of targets that are not regular files.
 */
#include "platform/state_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/registry.h"
#include "platform/scene.h"
#include "platform/scene_loader.h"
#include "support/temp_dir.h"

namespace resort {
namespace {

// Mixes plain values, references, a template and a list, with defaults that show up in the
// expected text. The keys in visitFields serve both ways: they are read from the scene JSON and
// written to the dump.
struct DumpProbe : Component {
    RESORT_COMPONENT(DumpProbe)
    int amount = 20;
    float rate = 0.1f;
    bool open = true;
    std::string label = "$ 20";
    Vec3 spot{1, 2, 3};
    ObjectRef target;
    Ref<DumpProbe> peer;
    Template spawn;
    std::vector<ObjectRef> stops;
    void visitFields(FieldVisitor& v) override {
        v("amount", amount);
        v("rate", rate);
        v("open", open);
        v("label", label);
        v("spot", spot);
        v("target", target);
        v("peer", peer);
        v("spawn", spawn);
        v("stops", stops);
    }
};
RESORT_REGISTER_COMPONENT(DumpProbe);

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(StateWriter, BuildsNestedObjectsAndArrays) {
    StateWriter w;
    w.set("time", 12.5);
    w.set("frames", 750);
    // The operand must be 64 bits wide before the shift; shifting a 32-bit int by 40 would be
    // undefined. The value is 1099511627776.
    w.set("big", uint64_t{1} << 40);
    w.set("quit", false);
    StateWriter money = w.object("money");
    money.set("amount", 20.0f);
    // 0.1f is not exact in binary, yet the text must read 0.1 and not the longer digits it has as
    // a double.
    money.set("rate", 0.1f);
    money.set("label", "$ 20");
    StateList customers = w.array("customers");
    StateWriter first = customers.addObject();
    StateWriter second = customers.addObject();  // must not disturb the handle to the first
    first.set("id", 1);
    second.set("id", 2);
    customers.add(std::string("three"));
    customers.addArray().add(Vec3(1, 2, 3));
    w.setNull("nothing");
    w.object("money").set("safe", 5);  // reopening keeps what is there

    EXPECT_EQ(customers.size(), 4u);
    // Keys come out in alphabetical order, not in the order they were set, so the text is stable
    // to compare. An indent of -1 gives a single line.
    EXPECT_EQ(
        w.str(-1),
        R"({"big":1099511627776,"customers":[{"id":1},{"id":2},"three",[[1.0,2.0,3.0]]],"frames":750,)"
        R"("money":{"amount":20.0,"label":"$ 20","rate":0.1,"safe":5},"nothing":null,"quit":false,"time":12.5})");
    EXPECT_EQ(money.str(-1), R"({"amount":20.0,"label":"$ 20","rate":0.1,"safe":5})");
    EXPECT_NE(w.str(2).find("\n  \"big\""), std::string::npos);
}

TEST(StateWriter, WritesComponentFieldsWithPathsAndTemplateNames) {
    Engine engine;
    Scene& scene = engine.setScene(loadSceneFromString(engine, R"({
        "objects": [
          {"name": "Hero", "children": [{"name": "StackParent", "components": [{"type": "DumpProbe"}]}]},
          {"name": "Bank", "components": [{"type": "DumpProbe", "target": "Hero/StackParent",
            "peer": "Hero/StackParent", "spawn": "Coin", "stops": ["Hero", null], "rate": 0.3}]}
        ],
        "templates": [{"name": "Coin"}]})",
                                                       "dump"));
    StateWriter w;
    w.object("bank").fields(*scene.find("Bank")->getComponent<DumpProbe>());
    EXPECT_EQ(w.str(-1),
              R"({"bank":{"amount":20,"label":"$ 20","open":true,"peer":"Hero/StackParent","rate":0.3,)"
              R"("spawn":"Coin","spot":[1.0,2.0,3.0],"stops":["Hero",null],"target":"Hero/StackParent"}})");

    // Destroying Hero takes its child StackParent along, so both the target and the first stop
    // become null; the second stop was null from the start.
    scene.destroy(*scene.find("Hero"));
    StateWriter after;
    after.fields(*scene.find("Bank")->getComponent<DumpProbe>());
    EXPECT_NE(after.str(-1).find(R"("target":null)"), std::string::npos) << after.str(-1);
    EXPECT_NE(after.str(-1).find(R"("stops":[null,null])"), std::string::npos) << after.str(-1);
}

TEST(StateWriter, WriteFileReplacesAtomicallyAndReportsFailure) {
    const resort::test::TempDir dir("state-writer");
    const std::string path = dir.file("state.json");
    {
        std::ofstream old(path);
        old << "old contents that are longer than the new ones";
    }
    StateWriter w;
    w.set("balance", 42);
    w.writeFile(path);
    // The old text is longer, so writing over it in place without truncation would leave a tail
    // after the brace.
    EXPECT_EQ(readAll(path), "{\n  \"balance\": 42\n}\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    const std::string missing = dir.file("no-such-dir/state.json");
    try {
        w.writeFile(missing);
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
    EXPECT_EQ(readAll(path), "{\n  \"balance\": 42\n}\n");

    // Anything but a regular file or a new path is refused and left as it was: a pipe, a folder, a link
    // (to a folder or to a file), and a stale temporary name is never followed.
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path / "folder");
    std::filesystem::create_symlink(path, dir.path / "link");
    for (const std::string& target : {fifo, dir.file("folder"), dir.file("link")}) {
        EXPECT_THROW(w.writeFile(target), std::runtime_error) << target;
        // symlink_status looks at the link itself; following it would report the regular file
        // state.json behind it.
        EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target))) << target;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path / "folder"));
    // The link points at nothing yet. Opening the temporary name through it would create
    // elsewhere, which the check below rules out.
    std::filesystem::create_symlink(dir.path / "elsewhere", path + ".tmp");
    w.set("balance", 43);
    w.writeFile(path);
    EXPECT_EQ(readAll(path), "{\n  \"balance\": 43\n}\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path / "elsewhere"));
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        files += std::filesystem::is_regular_file(e.symlink_status()) ? 1 : 0;
    EXPECT_EQ(files, 1u) << "no temporary file left behind";
}

}  // namespace
}  // namespace resort
