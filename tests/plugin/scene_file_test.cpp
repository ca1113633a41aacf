// The host's scene file with Tressor objects in it: a saved and loaded scene is the same
// scene, and a damaged file changes nothing.

#include <filesystem>
#include <fstream>
#include <random>

#include "host/core/chunk_io.h"
#include "host/io/scene_file.h"
#include "host/io/scene_file_chunks.h"
#include "host/scene/derived_object.h"
#include "plugin_fixture.h"

using namespace plugintest;

namespace {

namespace ck = scene_chunk;

// Serves as a fingerprint of the current scene: the tests compare two results to see whether
// anything that the file records has changed.
std::string Saved() {
  std::string bytes, error;
  EXPECT_TRUE(SaveSceneBytes(bytes, &error)) << error;
  return bytes;
}

// The pointers refer to the scene built in SetUp. A successful load replaces that scene, so tests
// must look nodes up by name afterwards instead of using these.
struct SceneFile : PluginFixture {
  INode* node = nullptr;
  Tressor* t = nullptr;
  INode *group = nullptr, *a = nullptr, *b = nullptr, *path = nullptr;

  // Two sources (one below a group node, one with a pivot offset), a path, animated
  // Curvature, per-node settings with an animated rotation, and the other kinds of object.
  void SetUp() override {
    t = NewTressor(L"T", &node);
    t->iconSize = 3.5f;
    group = SplineNode(L"Group", {});
    a = SplineNode(L"A", {Poly({{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}}, true)});
    group->AttachChild(a);
    b = SplineNode(L"B", {Poly({{0, -4, 0}, {4, 0, 0}, {0, 4, 0}, {-4, 0, 0}}, true)}, Point3(40, 0, 0));
    b->SetObjOffsetPos(Point3(1, 2, 0));
    b->SetWireColor(0x00336699);
    path = SplineNode(L"P", {Poly({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}})});
    scene().CreateNode(WStr(L"Box"), new MeshObject(2, 3, 4));
    scene().CreateNode(WStr(L"Ring"), new CircleShape(7.5f));
    auto* derived = new DerivedObject(new CircleShape(3));
    derived->AddModifier(new XFormModifier(TransMatrix(Point3(0, 0, 5))));
    derived->GetModifier(0)->DisableMod();
    scene().CreateNode(WStr(L"Stack"), derived);

    // The sources must be appended before the per-node settings are written: the last argument of
    // those calls is the table index, 0 for A and 1 for B.
    Append(t, a);
    Append(t, b);
    IParamBlock2& pb = *t->pblock2;
    pb.SetValue(pb_path, 0, path);
    pb.SetValue(pb_Density, 0, 300.0f);
    pb.SetKey(pb_Curvature, 0, 1.0f);
    pb.SetKey(pb_Curvature, 4800, 3.0f);
    pb.SetValue(pb_SizeX, 0, 150.0f, 0);
    pb.SetValue(pb_shape_axis, 0, 1, 1);
    pb.SetKey(pb_RotationZ, 0, 0.0f, 1);
    pb.SetKey(pb_RotationZ, 2400, 45.0f, 1);
    t->ipblock->SetValue(SPL_STEPS, 0, 3);

    Interface& ip = *GetCOREInterface();
    ip.SetSystemUnitScale(2.5);
    ip.SetFrameRate(25);
    ip.SetTime(960);
    scene().SelectNode(b);
    // Passing false keeps the existing selection, so B stays at index 0 and this node becomes
    // index 1. The load test checks that order.
    scene().SelectNode(node, false);
  }

  std::vector<BezierShape> Outputs(INode* n) {
    std::vector<BezierShape> out;
    // push_back copies each shape, which is needed because Evaluate returns a reference into the
    // object and the next evaluation may rewrite it.
    for (TimeValue time : {0, 1200, 4800}) out.push_back(Evaluate(n, time));
    return out;
  }
};

TEST_F(SceneFile, ASavedSceneLoadsAsTheSameScene) {
  const std::vector<BezierShape> before = Outputs(node);
  // The file records the current time and the test expects 960 back, so it is set again after the
  // evaluations.
  GetCOREInterface()->SetTime(960);
  const std::string bytes = Saved();
  ASSERT_TRUE(IsSceneFile(bytes));

  std::string error;
  ASSERT_TRUE(LoadSceneBytes(bytes, &error)) << error;
  // Everything the file holds comes back: saving again writes the same bytes.
  EXPECT_EQ(Saved(), bytes);

  Scene& s = scene();
  INode* loaded = s.FindNode(WStr(L"T"));
  ASSERT_NE(loaded, nullptr);
  auto* copy = dynamic_cast<Tressor*>(loaded->GetObjectRef());
  ASSERT_NE(copy, nullptr);
  // Construction leaves this flag false, so finding it true shows that loading did more than
  // create the object.
  EXPECT_TRUE(copy->readyForDisplay);
  EXPECT_EQ(copy->iconSize, 3.5f);
  IParamBlock2& pb = *copy->pblock2;
  EXPECT_EQ(pb.GetINode(pb_path), s.FindNode(WStr(L"P")));
  ASSERT_EQ(pb.Count(pb_NodeList), 2);
  EXPECT_EQ(pb.GetINode(pb_NodeList, 0, 0), s.FindNode(WStr(L"A")));
  EXPECT_EQ(pb.GetINode(pb_NodeList, 0, 1), s.FindNode(WStr(L"B")));
  // Time 2400 is halfway from the key 1.0 at 0 to the key 3.0 at 4800, which gives 2.0. A load
  // that kept just one of the keys would give 1.0 or 3.0.
  EXPECT_FLOAT_EQ(pb.GetFloat(pb_Curvature, 2400), 2.0f);  // between the keys
  EXPECT_TRUE(pb.KeyFrameAtTime(pb_RotationZ, 2400, 1));
  EXPECT_EQ(pb.GetInt(pb_shape_axis, 0, 1), 1);
  EXPECT_EQ(s.FindNode(WStr(L"A"))->GetParentNode(), s.FindNode(WStr(L"Group")));
  EXPECT_EQ(s.FindNode(WStr(L"B"))->GetObjOffsetPos(), Point3(1, 2, 0));
  EXPECT_EQ(s.GetSelNodeCount(), 2);
  EXPECT_EQ(s.GetSelNode(1), loaded);
  Interface& ip = *GetCOREInterface();
  EXPECT_EQ(ip.GetTime(), 960);
  EXPECT_EQ(ip.GetSystemUnitScale(3), 2.5);
  EXPECT_EQ(ip.GetFrameRate(), 25.0);
  auto* stack = dynamic_cast<DerivedObject*>(s.FindNode(WStr(L"Stack"))->GetObjectRef());
  ASSERT_NE(stack, nullptr);
  EXPECT_FALSE(stack->GetModifier(0)->IsEnabled());

  const std::vector<BezierShape> after = Outputs(loaded);
  for (size_t k = 0; k < before.size(); ++k) {
    // The counts must match before splines are dereferenced by index, and the check for more than
    // 0 keeps two empty shapes from passing as equal.
    ASSERT_EQ(after[k].SplineCount(), before[k].SplineCount()) << k;
    ASSERT_GT(after[k].SplineCount(), 0) << k;
    for (int i = 0; i < before[k].SplineCount(); ++i) EXPECT_EQ(*after[k].GetSpline(i), *before[k].GetSpline(i)) << k << " " << i;
    EXPECT_EQ(after[k].interp.steps, 3);
  }
}

TEST_F(SceneFile, LoadingReplacesTheScene) {
  const std::string bytes = Saved();
  // If loading added to the scene instead of replacing it, this count would grow with each of the
  // two loads.
  const int count = scene().NodeCount();
  ASSERT_TRUE(LoadSceneBytes(bytes, nullptr));
  ASSERT_TRUE(LoadSceneBytes(bytes, nullptr));  // again over itself
  EXPECT_EQ(scene().NodeCount(), count);
  EXPECT_FALSE(theHold.Undo());  // the history went with the old scene
}

// A file made by hand, chunk by chunk.
struct FileBuilder {
  ISave s;
  void Settings() {
    s.BeginChunk(ck::SETTINGS);
    // WriteValue writes as many bytes as its argument's type has, so the types are part of the
    // format: a 4-byte integer and two 8-byte doubles, 20 bytes of data.
    s.WriteValue(int32_t{0});
    s.WriteValue(1.0);
    s.WriteValue(30.0);
    s.EndChunk();
  }
  // Writes a node that has only a head and no object. The head chunk lies inside the node chunk,
  // so two EndChunk calls are needed, the inner one first. Parent 0 stands for no parent.
  void Node(uint32_t handle, uint32_t parent, const std::wstring& name) {
    s.BeginChunk(ck::NODE);
    s.BeginChunk(ck::NODE_HEAD);
    s.WriteValue(handle);
    s.WriteValue(parent);
    s.WriteValue(uint32_t{0});
    s.WriteWString(name);
    s.WriteValue(uint32_t{0});
    s.WriteValue(uint8_t{0});
    s.EndChunk();
    s.EndChunk();
  }
  // The magic takes 8 bytes and the version 4, so the first chunk starts at offset 12. The offsets
  // in the expected messages count from the start of the file.
  std::string Bytes(uint32_t version = kSceneFileVersion) const {
    std::string out(kSceneFileMagic);
    out.append(reinterpret_cast<const char*>(&version), 4);
    return out + s.Bytes();
  }
};

TEST_F(SceneFile, BadFilesAreRefusedWithWhereAndWhy) {
  FileBuilder cycle;
  cycle.Settings();
  // Node 7 names 8 as its parent before 8 appears, so the loader can judge the links only after
  // reading both. Then 7 leads to 8 and 8 back to 7, and neither reaches a root.
  cycle.Node(7, 8, L"a");
  cycle.Node(8, 7, L"b");
  FileBuilder orphan;
  orphan.Settings();
  orphan.Node(7, 99, L"a");
  FileBuilder twice;
  twice.Settings();
  twice.Node(7, 0, L"a");
  twice.Node(7, 0, L"b");
  FileBuilder unknownClass;
  unknownClass.Settings();
  unknownClass.s.BeginChunk(ck::NODE);
  unknownClass.s.BeginChunk(ck::NODE_HEAD);
  for (uint32_t v : {5u, 0u, 0u, 0u}) unknownClass.s.WriteValue(v);  // handle, parent, place, empty name
  unknownClass.s.WriteValue(uint32_t{0});
  unknownClass.s.WriteValue(uint8_t{0});
  unknownClass.s.EndChunk();
  unknownClass.s.BeginChunk(ck::OBJECT);
  unknownClass.s.BeginChunk(ck::OBJ_CLASS);
  // These are the super class and the two halves of the class id, in the order in which the
  // expected message prints them.
  for (uint32_t v : {0x40u, 0x12345678u, 0x9u}) unknownClass.s.WriteValue(v);
  unknownClass.s.EndChunk();
  unknownClass.s.EndChunk();
  unknownClass.s.EndChunk();
  FileBuilder noSettings;
  noSettings.Node(1, 0, L"a");
  FileBuilder good;
  good.Settings();
  std::string longChunk = good.Bytes();
  // The chunk begins at offset 12 with a 2-byte id, so byte 14 is the lowest byte of its size. It
  // now says 127, while only 26 bytes remain from offset 12: 6 of header and 20 of data.
  longChunk[14] = '\x7F';  // the settings chunk claims more than the file holds

  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty", "", "offset 0: not a scene file of this host"},
      {"JSON", "{\"format\": \"tressor-scene\"}", "offset 0: not a scene file of this host"},
      {"no version", std::string(kSceneFileMagic), "offset 8: the file ends before its version"},
      {"version", good.Bytes(2), "offset 8: scene file version 2, this host reads version 1"},
      {"long chunk", longChunk, "offset 12: chunk 0x0001 runs past the end of its container"},
      {"no settings", noSettings.Bytes(), "the file has no settings chunk"},
      {"cycle", cycle.Bytes(), "a node is its own ancestor"},
      {"orphan", orphan.Bytes(), "the parent 99 of a node is not in the file"},
      {"same handle", twice.Bytes(), "two nodes have the handle 7"},
      {"unknown class", unknownClass.Bytes(), "no loaded plug-in offers the object class 0x40 (0x12345678, 0x00000009)"},
  };
  const std::string before = Saved();
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(LoadSceneBytes(c.bytes, &error)) << c.name;
    // rfind with position 0 can match only at the start, so this tests for a prefix. Each refusal
    // must begin with an offset, including the cases whose expected text leaves it out.
    EXPECT_EQ(error.rfind("offset ", 0), 0u) << c.name << ": " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(Saved(), before) << c.name << ": the scene changed";
  }
}

// Every prefix of a good file and a run of single-byte changes: each loads or is refused,
// and a refused one leaves the scene as it was (the sanitizer build checks the rest).
TEST_F(SceneFile, DamagedFilesNeverHalfLoad) {
  const std::string good = Saved();
  auto check = [&](const std::string& bytes, const std::string& what) {
    const std::string before = Saved();
    std::string error;
    // A changed byte may still give a valid file, for instance inside a name or a number, so
    // success is allowed. The good scene is then loaded back, so that the next step starts from
    // it.
    if (LoadSceneBytes(bytes, &error)) {
      ASSERT_TRUE(LoadSceneBytes(good, &error)) << error;
      return;
    }
    EXPECT_EQ(error.rfind("offset ", 0), 0u) << what << ": " << error;
    EXPECT_EQ(Saved(), before) << what;
  };
  // Lengths run 0, 7, 14 and so on. As 7 shares no factor with the 2-byte and 4-byte fields, the
  // cuts fall at changing places inside them.
  for (size_t n = 0; n < good.size(); n += 7) check(good.substr(0, n), "prefix " + std::to_string(n));
  // The fixed seed gives the same changes on each run, so a failure reported as a byte position
  // can be repeated.
  std::mt19937 random(12345);
  for (int i = 0; i < 300; ++i) {
    std::string bytes = good;
    const size_t at = random() % bytes.size();
    bytes[at] = static_cast<char>(random());
    check(bytes, "byte " + std::to_string(at));
    // Saving the same bytes does not prove that the scene still evaluates, so this does. The node
    // is found by name because reloading has replaced the one from SetUp.
    Evaluate(scene().FindNode(WStr(L"T")));
  }
}

TEST_F(SceneFile, SavingWritesThroughATemporaryFile) {
  // The process id in the folder name keeps test runs at the same time apart.
  const auto dir = std::filesystem::temp_directory_path() / ("tressor_scene_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string target = (dir / "scene.trs").string();
  { std::ofstream(target) << "old"; }

  std::string error;
  // A missing folder is reported, not created.
  EXPECT_FALSE(SaveSceneFile((dir / "missing" / "scene.trs").string(), &error));
  EXPECT_NE(error.find("there is no folder"), std::string::npos) << error;
  ASSERT_TRUE(SaveSceneFile(target, &error)) << error;
  std::ifstream in(target, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // This works because saving an unchanged scene gives the same bytes each time.
  EXPECT_EQ(written, Saved());
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);  // no temporary left behind
  std::filesystem::remove_all(dir);
}

// An object the file cannot describe is refused by name, not dropped.
TEST_F(SceneFile, AnObjectOfAnUnknownClassIsNotSaved) {
  // No loaded plug-in offers this class id, so a file that named it could not be loaded again. The
  // save must fail as a whole.
  struct Odd : Object {
    WStr ClassName() const override { return WStr(L"Odd"); }
    Class_ID ClassID() const override { return Class_ID(0xABC, 1); }
  };
  scene().CreateNode(WStr(L"Odd one"), new Odd());
  std::string bytes, error;
  EXPECT_FALSE(SaveSceneBytes(bytes, &error));
  EXPECT_EQ(error, "node \"Odd one\": cannot save an object of class Odd");
}

}  // namespace
