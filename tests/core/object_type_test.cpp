// Run-time type records, the class declaration macros and the virtual slot
// order of the root classes.
#include <gtest/gtest.h>

#include "support/VirtualSlot.h"

#include <cstdint>
#include <cstring>

#include "core/MvObject.h"

namespace {

// These classes form a small tree of records: ProbeBase and ProbeSibling under MvObject, and
// ProbeChild under ProbeBase. ProbeSkip's record is given ProbeBase as parent in
// MV_IMPLEMENT_CLASS, although its C++ base is ProbeChild.
class ProbeBase : public MvObject {
  MV_DECLARE_CLASS(ProbeBase, MvObject)
};
class ProbeChild : public ProbeBase {
  MV_DECLARE_CLASS(ProbeChild, ProbeBase)
};
class ProbeSibling : public MvObject {
  MV_DECLARE_CLASS(ProbeSibling, MvObject)
};
// Derives from ProbeChild, but its record names ProbeBase as parent.
class ProbeSkip : public ProbeChild {
  // The parent named in this declaration is not the one its record reports; the record's parent
  // comes from MV_IMPLEMENT_CLASS below.
  MV_DECLARE_CLASS(ProbeSkip, ProbeChild)
};

// Asks the records questions while this file's statics are still being
// initialised, before the definitions of the records below: the answers
// are only right when the records are complete before any code runs.
struct EarlyQuestions {
  EarlyQuestions();
  bool childIsBase;
  bool childIsRoot;
  bool baseIsChild;
  const char* childName;
};
EarlyQuestions gEarly;

}  // namespace

MV_IMPLEMENT_CLASS(ProbeBase, MvObject)
MV_IMPLEMENT_CLASS(ProbeChild, ProbeBase)
MV_IMPLEMENT_CLASS(ProbeSibling, MvObject)
MV_IMPLEMENT_CLASS(ProbeSkip, ProbeBase)

namespace {

// Each member is read from the records of classes whose implementations come after gEarly's
// definition; RecordsAreCompleteDuringStaticInitialisation checks the results.
EarlyQuestions::EarlyQuestions()
    : childIsBase(ProbeChild::Type.IsA(&ProbeBase::Type)),
      childIsRoot(ProbeChild::Type.IsA(&MvObject::Type)),
      baseIsChild(ProbeBase::Type.IsA(&ProbeChild::Type)),
      childName(ProbeChild::Type.GetName()) {}

TEST(ObjectTypeRecord, IsAFollowsParentsByName) {
  dtiClass a("A", nullptr);
  dtiClass b("B", &a);
  dtiClass c("C", &b);
  // Same name as A, another address and another text buffer.
  char otherText[] = "A";
  dtiClass lookalike(otherText, nullptr);
  dtiClass nameless;
  dtiClass namelessChild(nullptr, &a);

  const struct {
    const char* what;
    const dtiClass* record;
    const dtiClass* other;
    bool isA;
    bool isAExactly;
  } cases[] = {
      {"B of A", &b, &a, true, false},
      {"A of B", &a, &b, false, false},
      {"B of B", &b, &b, true, true},
      {"C of A", &c, &a, true, false},
      {"B of A's lookalike", &b, &lookalike, true, false},
      {"lookalike of A", &lookalike, &a, true, true},
      {"A of null", &a, nullptr, false, false},
      {"A of nameless", &a, &nameless, false, false},
      {"nameless of nameless", &nameless, &nameless, false, false},
      {"nameless child of A", &namelessChild, &a, true, false},
  };
  // IsA walks up the parents and compares names, so the lookalike of A matches, and namelessChild
  // reaches A through its parent. A null record matches nothing, and a nameless record matches
  // nothing, not even itself. IsAExactly looks at the record alone, without its parents.
  for (const auto& t : cases) {
    EXPECT_EQ(t.record->IsA(t.other), t.isA) << t.what;
    EXPECT_EQ(t.record->IsAExactly(t.other), t.isAExactly) << t.what;
  }
}

TEST(ObjectTypeRecord, NamesCompareWholeTexts) {
  dtiClass shortName("Mv", nullptr);
  dtiClass longName("MvObject", nullptr);
  // "Mv" is a prefix of "MvObject", and a prefix matches in neither direction.
  EXPECT_FALSE(shortName.IsEqualTo(&longName));
  EXPECT_FALSE(longName.IsEqualTo(&shortName));
  // A local record equals the class record by name alone.
  EXPECT_TRUE(longName.IsEqualTo(&MvObject::Type));
}

TEST(ObjectTypeRecord, FieldsAreStoredPointers) {
  dtiClass empty;
  EXPECT_EQ(empty.GetName(), nullptr);
  EXPECT_EQ(empty.GetParent(), nullptr);

  static const char kName[] = "Named";
  dtiClass parent("Parent", nullptr);
  dtiClass record(kName, &parent);
  // The getters return the very pointers stored, as pointer equality shows.
  EXPECT_EQ(record.GetName(), kName);
  EXPECT_EQ(record.GetParent(), &parent);

  // SetName refuses null: it answers false and keeps the old name pointer.
  EXPECT_FALSE(record.SetName(nullptr));
  EXPECT_EQ(record.GetName(), kName);
  static const char kOther[] = "Other";
  EXPECT_TRUE(record.SetName(kOther));
  EXPECT_EQ(record.GetName(), kOther);

  // SetParent stores the parent and still answers false.
  EXPECT_FALSE(record.SetParent(nullptr));
  EXPECT_EQ(record.GetParent(), nullptr);
  EXPECT_FALSE(record.SetParent(&parent));
  EXPECT_EQ(record.GetParent(), &parent);

  // Copies share the same name and parent pointers.
  const dtiClass copy(record);
  EXPECT_EQ(copy.GetName(), kOther);
  EXPECT_EQ(copy.GetParent(), &parent);
  dtiClass assigned;
  assigned = record;
  EXPECT_EQ(assigned.GetName(), kOther);
  EXPECT_EQ(assigned.GetParent(), &parent);
}

TEST(ObjectTypeRecord, RecordsAreCompleteDuringStaticInitialisation) {
  EXPECT_TRUE(gEarly.childIsBase);
  EXPECT_TRUE(gEarly.childIsRoot);
  EXPECT_FALSE(gEarly.baseIsChild);
  EXPECT_STREQ(gEarly.childName, "ProbeChild");
}

TEST(ObjectTypeRecord, DeclaredClassesNameTheirRecords) {
  EXPECT_STREQ(MvObject::Type.GetName(), "MvObject");
  EXPECT_EQ(MvObject::Type.GetParent(), nullptr);
  EXPECT_STREQ(ProbeChild::Type.GetName(), "ProbeChild");
  EXPECT_EQ(ProbeChild::Type.GetParent(), &ProbeBase::Type);
  // ProbeSkip's record reports ProbeBase, the parent named where the class is implemented.
  EXPECT_EQ(ProbeSkip::Type.GetParent(), &ProbeBase::Type);
}

TEST(ObjectTypeRecord, SafeCastAnswersForAncestorsOnly) {
  MvObject root;
  ProbeBase base;
  ProbeChild child;
  ProbeSibling sibling;
  ProbeSkip skip;
  const struct {
    const char* what;
    MvObject* object;
    const dtiClass* type;
    bool casts;
  } cases[] = {
      {"child to itself", &child, &ProbeChild::Type, true},
      {"child to base", &child, &ProbeBase::Type, true},
      {"child to root", &child, &MvObject::Type, true},
      {"base to child", &base, &ProbeChild::Type, false},
      {"sibling to base", &sibling, &ProbeBase::Type, false},
      {"root to base", &root, &ProbeBase::Type, false},
      {"root to itself", &root, &MvObject::Type, true},
      {"child to null", &child, nullptr, false},
      // The record's parent decides, not the C++ base.
      {"skip to base", &skip, &ProbeBase::Type, true},
      {"skip to child", &skip, &ProbeChild::Type, false},
  };
  for (const auto& t : cases) {
    // SafeCast answers with the object's own address when its record IsA the requested type, and
    // with null otherwise, including for a null type.
    void* cast = t.object->SafeCast(t.type);
    EXPECT_EQ(cast, t.casts ? static_cast<void*>(t.object) : nullptr) << t.what;
    // IsA by reference is asked only when there is a record to pass.
    if (t.type) {
      EXPECT_EQ(t.object->IsA(*t.type), t.casts) << t.what;
    }
  }
}

TEST(ObjectTypeRecord, ObjectIsAByValueComparesNames) {
  ProbeChild child;
  MvObject* object = &child;
  dtiClass lookalike("ProbeBase", nullptr);
  // IsA by value compares names too, so a record merely named ProbeBase counts as an ancestor of
  // ProbeChild. A default record matches nothing.
  EXPECT_TRUE(object->IsA(lookalike));
  EXPECT_FALSE(object->IsAExactly(lookalike));
  EXPECT_TRUE(object->IsAExactly(ProbeChild::Type));
  EXPECT_TRUE(object->IsAExactly(dtiClass("ProbeChild", nullptr)));
  EXPECT_FALSE(object->IsAExactly(MvObject::Type));
  EXPECT_FALSE(object->IsA(ProbeSibling::Type));
  EXPECT_FALSE(object->IsA(dtiClass()));
}

using mvtest::VirtualSlot;

// Plug-ins are built from these headers and call through the tables, so the
// order is fixed. The destructor takes slots 0 and 1.
TEST(ObjectTypeRecord, VirtualSlotOrderIsFixed) {
#if !defined(__x86_64__) && !defined(__i386__)
  GTEST_SKIP() << "member pointer layout is checked on x86 only";
#endif
  // VirtualSlot gives a virtual member's index in the table; the six dtiClass operations sit at 2
  // to 7 in declaration order.
  EXPECT_EQ(VirtualSlot(&dtiClass::GetName), 2);
  EXPECT_EQ(VirtualSlot(&dtiClass::SetName), 3);
  EXPECT_EQ(VirtualSlot(&dtiClass::GetParent), 4);
  EXPECT_EQ(VirtualSlot(&dtiClass::SetParent), 5);
  EXPECT_EQ(VirtualSlot(&dtiClass::IsA), 6);
  EXPECT_EQ(VirtualSlot(&dtiClass::IsAExactly), 7);

  // MvObject's eight operations take slots 2 to 9 in declaration order.
  EXPECT_EQ(VirtualSlot(&MvObject::Serialize), 2);
  EXPECT_EQ(VirtualSlot(&MvObject::SafeCast), 3);
  EXPECT_EQ(VirtualSlot(&MvObject::Init), 4);
  EXPECT_EQ(VirtualSlot(&MvObject::Step), 5);
  EXPECT_EQ(VirtualSlot(&MvObject::Destroy), 6);
  EXPECT_EQ(VirtualSlot(&MvObject::IsValid), 7);
  EXPECT_EQ(VirtualSlot(&MvObject::IsA), 8);
  EXPECT_EQ(VirtualSlot(&MvObject::IsAExactly), 9);
  // A declared class overrides in place and adds nothing before its own.
  EXPECT_EQ(VirtualSlot(&ProbeChild::IsAExactly), 9);

  // MvSubSystem's Init and Exit take slots 2 and 3.
  EXPECT_EQ(VirtualSlot(&MvSubSystem::Init), 2);
  EXPECT_EQ(VirtualSlot(&MvSubSystem::Exit), 3);

  // The seventeen MvWindowBase operations are listed in table order, with Init and Exit in the
  // same slots as in MvSubSystem.
  const long window[] = {
      VirtualSlot(&MvWindowBase::Init),          VirtualSlot(&MvWindowBase::Exit),
      VirtualSlot(&MvWindowBase::MaximiseWindow), VirtualSlot(&MvWindowBase::RefreshWindow),
      VirtualSlot(&MvWindowBase::SetPosition),   VirtualSlot(&MvWindowBase::GetClientArea),
      VirtualSlot(&MvWindowBase::GetDesktopArea), VirtualSlot(&MvWindowBase::WindowStyle),
      VirtualSlot(&MvWindowBase::Icon),          VirtualSlot(&MvWindowBase::Menu),
      VirtualSlot(&MvWindowBase::ExitCode),      VirtualSlot(&MvWindowBase::GetMousePos),
      VirtualSlot(&MvWindowBase::SetMousePos),   VirtualSlot(&MvWindowBase::CentreMouse),
      VirtualSlot(&MvWindowBase::ScanCodeToASCII), VirtualSlot(&MvWindowBase::GetOpenFileName),
      VirtualSlot(&MvWindowBase::DoDialog),
  };
  for (long i = 0; i < static_cast<long>(sizeof(window) / sizeof(window[0])); ++i) {
    // Operation i must sit at slot i + 2, so inserting or reordering any operation shifts those
    // after it and fails here.
    EXPECT_EQ(window[i], i + 2) << "operation " << i;
  }
}

}  // namespace
