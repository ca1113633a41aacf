// The library's exports, the descriptor, the string lookup, and the object's lifecycle.

#include "host/core/broadcast.h"
#include "host/core/chunk_io.h"
#include "params/params_block.h"
#include "plugin/strings.h"
#include "plugin_fixture.h"

using namespace plugintest;

namespace {

TEST(Library, ExportsAndDescriptor) {
  // This test runs without the fixture, so it attaches the library itself.
  TressorAttach();
  EXPECT_EQ(LibNumberClasses(), 1);
  EXPECT_NE(LibClassDesc(0), nullptr);
  EXPECT_EQ(LibClassDesc(1), nullptr);
  EXPECT_EQ(LibClassDesc(-1), nullptr);
  EXPECT_EQ(LibVersion(), 0x61A83E00ul);
  EXPECT_EQ(LibInitialize(), 1);
  EXPECT_EQ(LibShutdown(), 1);
  ASSERT_NE(LibDescription(), nullptr);
  // Text shown to users is compared with string table entries, so rewording a string needs no
  // change here. The non-localized and internal names below are compared with fixed literals
  // instead.
  EXPECT_EQ(std::wstring(LibDescription()), GetWString(1));

  ClassDesc* cd = LibClassDesc(0);
  EXPECT_EQ(cd->IsPublic(), 1);
  EXPECT_EQ(cd->ClassID(), Class_ID(0x7923E1A5, 0xB24CA1AB));
  EXPECT_EQ(cd->SuperClassID(), SHAPE_CLASS_ID);
  EXPECT_EQ(std::wstring(cd->NonLocalizedClassName()), L"Tressor");
  EXPECT_EQ(std::wstring(cd->InternalName()), L"Tressor");
  EXPECT_EQ(std::wstring(cd->ClassName()), GetWString(3));
  EXPECT_EQ(std::wstring(cd->Category()), GetWString(2));
  EXPECT_EQ(cd->HInstance(), TressorModule());
  EXPECT_EQ(static_cast<ClassDesc2*>(cd)->GetParamBlockDescByID(0)->internalName, L"params");
}

TEST(Library, TheStringBufferIsSharedAndMissingStringsAreNull) {
  TressorAttach();
  const char16_t* first = GetString(46);
  ASSERT_NE(first, nullptr);
  // Copied now because the lookup of 47 overwrites the text behind first. After it, first reads as
  // string 47, and only this copy can show that the text changed.
  const std::wstring firstText = WideFromUtf16(first);
  const char16_t* second = GetString(47);
  EXPECT_EQ(first, second);  // the same buffer
  EXPECT_EQ(WideFromUtf16(first), WideFromUtf16(second));
  EXPECT_NE(WideFromUtf16(first), firstText);
  EXPECT_EQ(GetString(9999), nullptr);
}

TEST(Library, TheRegistryRefusesABrokenLibrary) {
  // A local registry keeps the refused loads away from the shared one that the fixtures use.
  PluginRegistry registry;
  PluginExports broken = TressorExports();
  // A version other than the library's own must stop the load before a class is added, hence the
  // count of 0 below. A null entry point is refused as well.
  broken.LibVersion = [] { return 1ul; };
  std::string error;
  EXPECT_FALSE(registry.Load(broken, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(registry.NumClasses(), 0);
  PluginExports missing = TressorExports();
  missing.LibShutdown = nullptr;
  EXPECT_FALSE(registry.Load(missing, &error));
}

using Lifecycle = PluginFixture;

TEST_F(Lifecycle, ConstructionMakesTheBlockSnapshotAndRegistrations) {
  // The count before creation is the baseline. Construction must add one registration for this
  // code and the delete must take it back, otherwise the host would go on notifying a destroyed
  // object.
  const int before = NotificationCount(NOTIFY_FILE_POST_OPEN);
  auto* t = static_cast<Tressor*>(LibClassDesc(0)->Create(false));
  ASSERT_NE(t->pblock2, nullptr);
  EXPECT_EQ(t->GetReference(1), t->pblock2);
  EXPECT_NE(t->GetReference(0), nullptr);  // the interpolation block
  EXPECT_EQ(t->pblock2->GetOwner(), t);
  ASSERT_NE(t->reader, nullptr);
  EXPECT_EQ(t->reader->pblock, t->pblock2);
  EXPECT_TRUE(t->rebuildPending);
  EXPECT_FALSE(t->readyForDisplay);
  EXPECT_EQ(t->evalInstant, NEVER);
  for (int code : kTressorNotifyCodes) EXPECT_GE(NotificationCount(code), 1) << code;
  EXPECT_EQ(NotificationCount(NOTIFY_FILE_POST_OPEN), before + 1);
  EXPECT_EQ(t->SubAnimName(0), WStr(L"Parameters"));
  EXPECT_EQ(t->SubAnimName(2), WStr(L"Parameters"));
  EXPECT_EQ(t->SubAnim(1), t->pblock2);
  EXPECT_EQ(t->GetParamBlockByID(0), t->pblock2);
  EXPECT_EQ(t->GetParamBlockByID(3), nullptr);
  EXPECT_EQ(t->GetObjectName(), WStr(L"Tressor"));
  // SetProperty answers true even when the id is already taken, so its result does not tell
  // whether the value was stored. Only GetProperty shows that.
  EXPECT_TRUE(t->SetProperty(7, t));
  EXPECT_TRUE(t->SetProperty(7, nullptr));  // the first entry stays
  EXPECT_EQ(t->GetProperty(7), t);
  // No node was made for this object, so the test deletes it itself.
  delete t;
  EXPECT_EQ(NotificationCount(NOTIFY_FILE_POST_OPEN), before);
}

TEST_F(Lifecycle, CreatingForLoadingGivesTheSameObject) {
  auto* a = static_cast<Tressor*>(LibClassDesc(0)->Create(false));
  auto* b = static_cast<Tressor*>(LibClassDesc(0)->Create(true));
  for (const ParamDef& p : TressorParamsDesc().params) {
    EXPECT_EQ(a->pblock2->GetParameterType(p.id), b->pblock2->GetParameterType(p.id));
    EXPECT_EQ(a->pblock2->Count(p.id), b->pblock2->Count(p.id));
  }
  EXPECT_EQ(a->iconSize, b->iconSize);
  delete a;
  delete b;
}

TEST_F(Lifecycle, SaveWritesOneChunkAndLoadReadsIt) {
  Tressor* t = NewTressor();
  t->iconSize = 7.25f;
  ISave save;
  ASSERT_EQ(t->Save(&save), IO_OK);
  // Saving also brings the block's parameter into line with the member, which was changed directly
  // above.
  EXPECT_EQ(t->pblock2->GetFloat(pb_IconSize), 7.25f);
  ASSERT_EQ(save.Bytes().size(), 10u);  // one chunk: 6 header bytes and a float
  // The chunk id 0x0110 is stored low byte first, so 0x10 comes before 0x01.
  EXPECT_EQ(static_cast<unsigned char>(save.Bytes()[0]), 0x10);
  EXPECT_EQ(static_cast<unsigned char>(save.Bytes()[1]), 0x01);

  struct Case {
    const char* name;
    std::string bytes;
    float iconSize;
    int callbacks;
  };
  ISave zero;
  zero.BeginChunk(0x0110);
  zero.WriteValue(0.0f);
  zero.EndChunk();
  ISave current = zero;
  // The presence of this chunk alone, without data, tells Load that no conversion is needed, so no
  // post-load callback is registered.
  current.BeginChunk(0x1010);
  current.EndChunk();
  current.BeginChunk(0x7777);  // unknown chunks are skipped
  current.WriteValue(int{3});
  current.EndChunk();
  // A missing size chunk and a stored 0 differ: without the chunk iconSize ends as 0, while a
  // stored 0 is read as 5.
  const Case cases[] = {
      {"saved", save.Bytes(), 7.25f, 1},
      {"nothing", std::string(), 0.0f, 1},
      {"a stored 0 becomes 5", zero.Bytes(), 5.0f, 1},
      {"no conversion needed", current.Bytes(), 5.0f, 0},
  };
  for (const Case& c : cases) {
    auto* loaded = static_cast<Tressor*>(LibClassDesc(0)->Create(true));
    ILoad load(c.bytes);
    EXPECT_EQ(loaded->Load(&load), IO_OK) << c.name;
    EXPECT_EQ(loaded->iconSize, c.iconSize) << c.name;
    EXPECT_EQ(load.NumPostLoadCallbacks(), c.callbacks) << c.name;
    // The callbacks are counted before they run. Afterwards the block must use the current
    // descriptor, whether or not a conversion took place.
    load.RunPostLoadCallbacks();
    EXPECT_EQ(loaded->pblock2->GetDesc(), &TressorParamsDesc()) << c.name;
    delete loaded;
  }
  // A chunk that runs past the end is an error.
  std::string broken = save.Bytes();
  // Of the 10 bytes, 6 are header and 4 are the float. Cutting to 8 leaves a header that promises
  // 4 bytes of data with only 2 behind it.
  broken.resize(8);
  auto* loaded = static_cast<Tressor*>(LibClassDesc(0)->Create(true));
  ILoad load(broken);
  EXPECT_EQ(loaded->Load(&load), IO_ERROR);
  delete loaded;
}

TEST_F(Lifecycle, BlockChangesRequestRebuildsExceptTheAxis) {
  Tressor* t = NewTressor();
  // The table needs an entry before index 0 can be written. The flag is cleared after this step,
  // so that only the SetValue calls below can set it.
  t->pblock2->SetCount(pb_shape_axis, 1);
  t->rebuildPending = false;
  // After the id come the time, the value and the table index: this writes 1 into entry 0 at time
  // 0.
  t->pblock2->SetValue(pb_shape_axis, 0, 1, 0);
  EXPECT_FALSE(t->rebuildPending);
  t->pblock2->SetValue(pb_Curvature, 0, 3.0f);
  EXPECT_TRUE(t->rebuildPending);
  EXPECT_EQ(GetTressorDesc()->LastInvalidatedParam(), pb_Curvature);
}

TEST_F(Lifecycle, TheOwnNodeIsFoundThroughTheReferenceGraph) {
  INode* node = nullptr;
  Tressor* t = NewTressor(L"T", &node);
  // OwnNode only returns a remembered node and does not search, so it is null until FindOwnNode
  // has run. The order of these three checks matters.
  EXPECT_EQ(t->OwnNode(), nullptr);
  EXPECT_EQ(t->FindOwnNode(), node);
  EXPECT_EQ(t->OwnNode(), node);
}

}  // namespace
