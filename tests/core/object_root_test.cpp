// The root object's life cycle, archive form and copies, the destroy chain
// of declared classes, and the fields of the subsystem bases.
#include <gtest/gtest.h>

#include <string>

#include "containers/TArray.h"
#include "containers/TLinkedList.h"
#include "containers/TempLogFixture.h"
#include "core/MvBin.h"
#include "core/MvObject.h"

namespace {

// The fixture saves and loads through real files. ReadFile, WriteFile and Le32 come with
// TempLogFixture, and Le32 gives the bytes the stream writes for a 32-bit value.
class ObjectRoot : public TempLogFixture {
protected:
  // The bytes obj saves.
  std::string Saved(MvObject& obj) {
    {
      // The inner scope ends the MvBin's life before the file is read back.
      MvBin out;
      EXPECT_TRUE(out.Open("object.bin", 0x1000001));
      obj.Serialize(out);
      EXPECT_TRUE(out.IsOK());
    }
    return ReadFile("object.bin");
  }

  // Loads obj from a file of the given bytes; the stream's state after.
  bool Load(MvObject& obj, const std::string& bytes) {
    WriteFile("load.bin", bytes);
    MvBin in;
    // Both load paths here call Loading(false) before Open.
    in.Loading(false);
    EXPECT_TRUE(in.Open("load.bin", 0x1000001));
    obj.Serialize(in);
    // This returns the stream's state, not the object's, so callers can assert that the read
    // finished without error.
    return in.IsOK();
  }
};

// A new object stays valid through Init and Step until Destroy; a second Destroy leaves it invalid
// and does nothing more.
TEST_F(ObjectRoot, NewObjectIsValidAndNamedUnknown) {
  MvObject obj;
  EXPECT_TRUE(obj.IsValid());
  EXPECT_STREQ(obj.GetName(), "Unknown");
  EXPECT_TRUE(obj.Init());
  obj.Step(0.5f);
  EXPECT_TRUE(obj.IsValid());
  obj.Destroy();
  EXPECT_FALSE(obj.IsValid());
  obj.Destroy();
  EXPECT_FALSE(obj.IsValid());
}

TEST_F(ObjectRoot, SavedBytesAreReservedDestroyedAndName) {
  MvObject fresh;
  // The archive layout is a 32-bit reserved field, then one byte that becomes 1 once the object is
  // destroyed, then the name length without its terminator, then the name with its terminating
  // zero. For example, "Unknown" gives 7 followed by 8 bytes.
  EXPECT_EQ(Saved(fresh), Le32(0) + std::string(1, '\0') + Le32(7) + std::string("Unknown\0", 8));

  MvObject destroyed;
  destroyed.SetName("Orc");
  destroyed.Destroy();
  EXPECT_EQ(Saved(destroyed), Le32(0) + std::string(1, '\1') + Le32(3) + std::string("Orc\0", 4));

  // An empty name is its length alone.
  MvObject nameless;
  nameless.SetName("");
  EXPECT_STREQ(nameless.GetName(), "");
  // An empty name writes only its zero length, without even a terminator.
  EXPECT_EQ(Saved(nameless), Le32(0) + std::string(1, '\0') + Le32(0));
}

TEST_F(ObjectRoot, LoadingRestoresEveryFieldAndCopiesKeepThem) {
  // A nonzero reserved value and a destroyed byte of 1 make every field show up in the bytes saved
  // back.
  const std::string bytes = Le32(0x01020304) + std::string(1, '\1') + Le32(5) + std::string("Ghoul\0", 6);
  MvObject loaded;
  ASSERT_TRUE(Load(loaded, bytes));
  EXPECT_STREQ(loaded.GetName(), "Ghoul");
  // A loaded destroyed byte of 1 makes the object report invalid.
  EXPECT_FALSE(loaded.IsValid());
  // The reserved field is kept through load, copy and save.
  EXPECT_EQ(Saved(loaded), bytes);

  MvObject copied(loaded);
  EXPECT_EQ(Saved(copied), bytes);
  MvObject assigned;
  assigned = loaded;
  EXPECT_EQ(Saved(assigned), bytes);
  // Assigning the object to itself through a reference must leave every field intact.
  MvObject& same = assigned;
  assigned = same;
  EXPECT_EQ(Saved(assigned), bytes);
}

TEST_F(ObjectRoot, TruncatedArchiveLeavesTheStreamInError) {
  MvObject obj;
  // The length promises 40 name bytes but only five follow, so the read fails and the name is left
  // empty, not partly filled.
  EXPECT_FALSE(Load(obj, Le32(0) + std::string(1, '\0') + Le32(40) + "short"));
  EXPECT_STREQ(obj.GetName(), "");
}

// A derived object with a field of its own after the root part.
class Tally : public MvObject {
public:
  Tally() : count(0) {}
  explicit Tally(const char* label, int32_t n) : count(n) { SetName(label); }
  // The root part is written first, so the bytes begin with the root layout and count follows;
  // loading reads them in the same order.
  void Serialize(MvBin& bin) override {
    MvObject::Serialize(bin);
    bin << count;
  }
  int32_t count;
};

TEST_F(ObjectRoot, StreamOperatorUsesTheVirtualSerializeAndChains) {
  Tally tally("Orc", 7);
  MvObject& asRoot = tally;
  int32_t after = 99;
  {
    MvBin out;
    ASSERT_TRUE(out.Open("object.bin", 0x1000001));
    // The operator returns the stream, so a second value can follow.
    (out << asRoot) << after;
    EXPECT_TRUE(out.IsOK());
  }
  EXPECT_EQ(ReadFile("object.bin"),
            Le32(0) + std::string(1, '\0') + Le32(3) + std::string("Orc\0", 4) + Le32(7) + Le32(99));
}

TEST_F(ObjectRoot, ArraysAndListsOfObjectsSaveAndLoadThroughTheirElements) {
  TDArray<Tally> saved;
  saved.Add(Tally("Orc", 3));
  saved.Add(Tally("Ghoul", -4));
  TDLinkedList<Tally> savedList;
  savedList.AddTail(Tally("Rat", 12));
  {
    MvBin out;
    ASSERT_TRUE(out.Open("objects.bin", 0x1000001));
    // Both containers go through each element's Tally::Serialize. On loading, a BytesLeft of 0
    // shows the reads consumed exactly what was written.
    saved.Serialize(out);
    savedList.Serialize(out);
    EXPECT_TRUE(out.IsOK());
  }
  TDArray<Tally> loaded;
  TDLinkedList<Tally> loadedList;
  {
    MvBin in;
    in.Loading(false);
    ASSERT_TRUE(in.Open("objects.bin", 0x1000001));
    loaded.Serialize(in);
    loadedList.Serialize(in);
    EXPECT_TRUE(in.IsOK());
    EXPECT_EQ(in.BytesLeft(), 0);
  }
  ASSERT_EQ(loaded.GetCount(), 2);
  // Loading also restores the array's capacity, not only its count.
  EXPECT_EQ(loaded.GetCapacity(), saved.GetCapacity());
  EXPECT_STREQ(loaded[0].GetName(), "Orc");
  EXPECT_EQ(loaded[0].count, 3);
  EXPECT_STREQ(loaded[1].GetName(), "Ghoul");
  EXPECT_EQ(loaded[1].count, -4);
  ASSERT_EQ(loadedList.GetCount(), 1);
  EXPECT_STREQ(loadedList[0].GetName(), "Rat");
  EXPECT_EQ(loadedList[0].count, 12);
}

// A declared class holding a resource, following the destroy convention.
class Holder : public MvObject {
  MV_DECLARE_CLASS(Holder, MvObject)

  explicit Holder(int* releases) : buffer(new char[16]), released(releases) {}
  // The call names Holder::Destroy directly, so a delete without an earlier Destroy still releases
  // the buffer.
  ~Holder() override { Holder::Destroy(); }
  void Destroy() override {
    // The count rises only while buffer is set, and buffer is then nulled, so repeated Destroy
    // calls, including the one from the destructor, release once. Super::Destroy then leaves the
    // object invalid.
    if (buffer) ++*released;
    delete[] buffer;
    buffer = nullptr;
    Super::Destroy();
  }
  char* buffer;
  int* released;
};

}  // namespace

MV_IMPLEMENT_CLASS(Holder, MvObject)

namespace {

// Destroy twice and then delete must raise the release count by exactly one.
TEST_F(ObjectRoot, DestroyChainRunsAgainSafely) {
  int releases = 0;
  {
    MvObject* obj = new Holder(&releases);
    obj->Destroy();
    EXPECT_FALSE(obj->IsValid());
    obj->Destroy();
    delete obj;
  }
  EXPECT_EQ(releases, 1);
  {
    // Deleted through the root without Destroy: the class's own destructor
    // releases.
    MvObject* obj = new Holder(&releases);
    delete obj;
  }
  EXPECT_EQ(releases, 2);
}

// Overrides the window operations with fixed answers, so that only the fields of MvWindowBase are
// under test. Exit succeeds once and then reports false.
class StubWindow : public MvWindowBase {
public:
  bool Init() override { return true; }
  bool Exit() override {
    if (exited) return false;
    exited = true;
    return true;
  }
  bool MaximiseWindow() override { return false; }
  bool RefreshWindow() override { return false; }
  void SetPosition(HWND, RECT*) override {}
  RECT GetClientArea() override { return RECT{0, 0, 0, 0}; }
  RECT GetDesktopArea() override { return RECT{0, 0, 0, 0}; }
  // All four reference accessors hand back the same word.
  uint32_t& WindowStyle() override { return word; }
  uint32_t& Icon() override { return word; }
  uint32_t& Menu() override { return word; }
  uint32_t& ExitCode() override { return word; }
  void GetMousePos(int& x, int& y) override { x = y = 0; }
  void SetMousePos(int, int) override {}
  void CentreMouse() override {}
  char ScanCodeToASCII(int) override { return 0; }
  MvStringT<char> GetOpenFileName(const char*) override { return MvStringT<char>(); }
  void DoDialog(int, void*) override {}

  // exited and hasFocus are members of MvWindowBase, read here through the stub.
  bool Exited() const { return exited; }
  bool Focused() const { return hasFocus; }
  uint32_t word = 0;
};

TEST(ObjectSubSystem, WindowBaseFieldsStartEmptyAndAreCopied) {
  StubWindow window;
  EXPECT_EQ(window.GetHandle(), nullptr);
  EXPECT_FALSE(window.Focused());
  EXPECT_FALSE(window.Exited());

  // This is an arbitrary nonzero value cast to HWND; it is only stored and compared.
  HWND handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
  window.SetHandle(handle);
  window.SetFocus(true);
  EXPECT_TRUE(window.Exit());
  EXPECT_FALSE(window.Exit());

  // Copy construction and assignment must both carry the handle, the focus flag and the exit flag.
  StubWindow copy(window);
  EXPECT_EQ(copy.GetHandle(), handle);
  EXPECT_TRUE(copy.Focused());
  EXPECT_TRUE(copy.Exited());

  StubWindow assigned;
  assigned = window;
  EXPECT_EQ(assigned.GetHandle(), handle);
  EXPECT_TRUE(assigned.Focused());
  EXPECT_TRUE(assigned.Exited());
  window.SetFocus(false);
  EXPECT_FALSE(window.Focused());
}

}  // namespace
