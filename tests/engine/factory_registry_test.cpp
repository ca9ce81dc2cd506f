// Class registry and class factory: buckets, refused registrations,
// spawning by exact name, the registry log, the checked SpawnAs and the
// registration of spawnable classes from static initialisers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "containers/TempLogFixture.h"
#include "core/mvRuntime.h"
#include "engine/MvClassFactory.h"
#include "engine/MvStateMachine.h"

namespace {

// Registered by its static factory when the test program loads.
class FactoryWidget : public MvObject {
  MV_DECLARE_SPAWNABLE(FactoryWidget, MvObject)
};
// This is defined at namespace scope, so its factory registers FactoryWidget in ClassRegistry()
// during static initialisation, before any test runs.
MV_IMPLEMENT_SPAWNABLE(FactoryWidget, MvObject)

MvObject* MakeObject() { return new MvObject(); }
// These are entry factories for the tests: a plain object, a state machine that can be told apart
// by its type, and one that fails by returning nullptr.
MvObject* MakeMachine() { return new MvStateMachine(); }
MvObject* MakeNothing() { return nullptr; }

_factoryentry Entry(const char* name, MvInstantiateFn create) {
  // The entry is zeroed first, so a name that fits is NUL-terminated and unset fields are zero;
  // snprintf cuts a longer name to sizeof name - 1 characters.
  _factoryentry entry;
  std::memset(&entry, 0, sizeof entry);
  std::snprintf(entry.name, sizeof entry.name, "%s", name);
  entry.create = create;
  return entry;
}

// The bucket rule written out step by step, in signed 32-bit arithmetic.
int ReferenceBucket(const char* name) {
  int32_t h = 0;
  int32_t a = 31415;
  for (const char* c = name; *c; ++c) {
    // Casting through signed char turns bytes above 0x7F negative, so h can go below zero; the
    // return value moves it back into 0 to 96.
    h = (a * h + static_cast<signed char>(*c)) % 97;
    a = (a * 27183) % 96;
  }
  return h < 0 ? h + 97 : h;
}

class FactoryRegistry : public TempLogFixture {
protected:
  // gIsTestHarness is a global that silences LogRegistry, so it is cleared after every test,
  // including ones that fail halfway.
  void TearDown() override {
    gIsTestHarness = false;
    TempLogFixture::TearDown();
  }
};

TEST_F(FactoryRegistry, BucketsFollowTheStringHash) {
  MvClassRegistry registry;
  EXPECT_EQ(65, registry.BucketOf("A"));
  // Trace for "AB": 'A' gives h = 65, then a = 31415 * 27183 % 96 = 57, and 'B' gives (57 * 65 +
  // 66) % 97 = 3771 % 97 = 85.
  EXPECT_EQ(85, registry.BucketOf("AB"));
  EXPECT_EQ(65, registry.BucketOf("BV"));
  EXPECT_EQ(0, registry.BucketOf(""));
  const std::string longName(300, 'q');
  // High bytes, mixed case and a 300-character name test the reference on negative chars and on
  // long runs of steps.
  const char* const names[] = {"MvMap", "MvStateMachine", "MvKRNGameStatePlaying", "\xff\x80z", "MUTFlying",
                               "a", longName.c_str()};
  for (const char* name : names) EXPECT_EQ(ReferenceBucket(name), registry.BucketOf(name)) << name;
}

TEST_F(FactoryRegistry, RefusedRegistrations) {
  MvClassRegistry registry;
  _factoryentry unterminated = Entry("", &MakeObject);
  // The name buffer is filled with 'x' up to its last byte, which leaves no NUL; it is refused in
  // the same way as a null entry, an empty name and a missing create function.
  std::memset(unterminated.name, 'x', sizeof unterminated.name);
  const _factoryentry empty = Entry("", &MakeObject);
  const _factoryentry noFunction = Entry("NoFunction", nullptr);
  EXPECT_FALSE(registry.RegisterClass(nullptr));
  EXPECT_FALSE(registry.RegisterClass(&empty));
  EXPECT_FALSE(registry.RegisterClass(&noFunction));
  EXPECT_FALSE(registry.RegisterClass(&unterminated));
  EXPECT_EQ(nullptr, registry.Spawn("NoFunction"));
  EXPECT_EQ(nullptr, registry.Spawn(""));

  GIsDebug = true;
  registry.LogRegistry();
  // The four lines are the rule, the title, the rule and the closing rule, with no Hash lines.
  EXPECT_EQ(4u, LogLines().size());  // the header and the closing rule only
}

TEST_F(FactoryRegistry, SpawnTakesTheExactName) {
  MvClassRegistry registry;
  const _factoryentry alpha = Entry("Alpha", &MakeObject);
  ASSERT_TRUE(registry.RegisterClass(&alpha));

  MvObject* object = registry.Spawn("Alpha");
  ASSERT_NE(nullptr, object);
  // The object carries the registered name, although its type is exactly MvObject.
  EXPECT_STREQ("Alpha", object->GetName());
  EXPECT_TRUE(object->IsAExactly(MvObject::Type));
  delete object;

  // Lookup is case-sensitive and does not match prefixes.
  EXPECT_EQ(nullptr, registry.Spawn("alpha"));
  EXPECT_EQ(nullptr, registry.Spawn("Alph"));
  EXPECT_EQ(nullptr, registry.Spawn(nullptr));
  EXPECT_TRUE(LogLines().empty());  // debug lines only

  GIsDebug = true;
  EXPECT_EQ(nullptr, registry.Spawn("alpha"));
  EXPECT_EQ(nullptr, registry.Spawn(nullptr));
  // The warning for a 5000-character name is longer than a log line can hold.
  const std::string huge(5000, 'Z');
  EXPECT_EQ(nullptr, registry.Spawn(huge.c_str()));
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("WARNING: Class is not registered in factory: alpha", lines[0]);
  EXPECT_EQ("ERROR: NULL class name passed to Spawn(...)", lines[1]);
  EXPECT_EQ(1023u, lines[2].size());  // a log line is cut, not overrun
}

TEST_F(FactoryRegistry, FirstRegistrationWinsAndFailedCreationIsNull) {
  MvClassRegistry registry;
  const _factoryentry first = Entry("Twice", &MakeObject);
  const _factoryentry second = Entry("Twice", &MakeMachine);
  const _factoryentry nothing = Entry("Nothing", &MakeNothing);
  ASSERT_TRUE(registry.RegisterClass(&first));
  // Registering the same name a second time also succeeds, but Spawn uses the first entry, so the
  // object is not a state machine.
  ASSERT_TRUE(registry.RegisterClass(&second));
  ASSERT_TRUE(registry.RegisterClass(&nothing));

  MvObject* object = registry.Spawn("Twice");
  ASSERT_NE(nullptr, object);
  EXPECT_EQ(nullptr, object->SafeCast(&MvStateMachine::Type));
  delete object;
  // When a factory returns nullptr, Spawn also returns nullptr.
  EXPECT_EQ(nullptr, registry.Spawn("Nothing"));
}

TEST_F(FactoryRegistry, RegistryLogByBucketThenRegistrationOrder) {
  MvClassRegistry registry;
  // The buckets are 85, 65, 65 and 0, since 'a' is 97 % 97; the log is ordered by bucket and keeps
  // registration order within a bucket, so A comes before BV.
  const char* const names[] = {"AB", "A", "BV", "a"};
  for (const char* name : names) {
    const _factoryentry entry = Entry(name, &MakeObject);
    ASSERT_TRUE(registry.RegisterClass(&entry));
  }

  registry.LogRegistry();
  EXPECT_TRUE(LogLines().empty());  // not while debugging is off

  GIsDebug = true;
  gIsTestHarness = true;
  registry.LogRegistry();
  EXPECT_TRUE(LogLines().empty());  // not in the test harness

  // The registry is logged only when GIsDebug is on and gIsTestHarness is off.
  gIsTestHarness = false;
  registry.LogRegistry();
  const std::string rule(30, '-');
  const std::vector<std::string> expected = {
      rule, "ENGINE: Logging class registry", rule, "Hash 0: a", "Hash 65: A", "Hash 65: BV", "Hash 85: AB", rule};
  EXPECT_EQ(expected, LogLines());
}

TEST_F(FactoryRegistry, SpawnAsChecksTheExpectedClass) {
  MvClassRegistry registry;
  const _factoryentry machine = Entry("Machine", &MakeMachine);
  ASSERT_TRUE(registry.RegisterClass(&machine));

  // A state machine is returned both as MvStateMachine and as MvObject, and no line is logged.
  MvStateMachine* typed = SpawnAs<MvStateMachine>(registry, "Machine");
  ASSERT_NE(nullptr, typed);
  EXPECT_STREQ("Machine", typed->GetName());
  delete typed;
  MvObject* base = SpawnAs<MvObject>(registry, "Machine");
  ASSERT_NE(nullptr, base);
  delete base;
  EXPECT_TRUE(LogLines().empty());

  // The wrong class is deleted (the leak checker would see it otherwise)
  // and reported even while debugging is off.
  EXPECT_EQ(nullptr, SpawnAs<MvBaseState>(registry, "Machine"));
  // An unknown name yields nullptr with no warning, because only the Machine line is logged while
  // debugging is off.
  EXPECT_EQ(nullptr, SpawnAs<MvBaseState>(registry, "Unknown"));
  EXPECT_EQ(std::vector<std::string>{"WARNING: Spawned class Machine is not a MvBaseState"}, LogLines());
}

TEST_F(FactoryRegistry, SpawnableClassesRegisterWhenTheirLibraryLoads) {
  MvObject* widget = ClassRegistry().Spawn("FactoryWidget");
  ASSERT_NE(nullptr, widget);
  EXPECT_TRUE(widget->IsAExactly(FactoryWidget::Type));
  delete widget;

  // The engine's own classes.
  MvStateMachine* machine = SpawnAs<MvStateMachine>(ClassRegistry(), "MvStateMachine");
  ASSERT_NE(nullptr, machine);
  EXPECT_TRUE(machine->IsAExactly(MvStateMachine::Type));
  EXPECT_STREQ("MvStateMachine", machine->GetName());
  delete machine;
  MvBaseState* state = SpawnAs<MvBaseState>(ClassRegistry(), "MvBaseState");
  ASSERT_NE(nullptr, state);
  EXPECT_TRUE(state->IsAExactly(MvBaseState::Type));
  delete state;
  // Both engine classes derive directly from MvObject.
  EXPECT_STREQ("MvObject", MvStateMachine::Type.GetParent()->GetName());
  EXPECT_STREQ("MvObject", MvBaseState::Type.GetParent()->GetName());
}

TEST_F(FactoryRegistry, FactoryConstructionRegistersOrRefuses) {
  GIsDebug = true;
  const std::string longest(259, 'L');
  const std::string tooLong(260, 'T');
  { MvClassFactory factory("FactoryLateClass", &MakeObject); }
  { MvClassFactory factory(longest.c_str(), &MakeObject); }
  { MvClassFactory factory("", &MakeObject); }
  { MvClassFactory factory(nullptr, &MakeObject); }
  { MvClassFactory factory("FactoryNoFunction", nullptr); }
  { MvClassFactory factory(tooLong.c_str(), &MakeObject); }
  { MvClassFactory nothing; }

  // Seven factories produce six lines: the empty and null names both log an empty failure, and the
  // default-constructed factory logs nothing; 259 characters is accepted, while 260 is refused.
  const std::vector<std::string> expected = {
      "SUCCESS: Registered FactoryLateClass",     "SUCCESS: Registered " + longest,
      "CRITICAL: Failed to register ",            "CRITICAL: Failed to register ",
      "CRITICAL: Failed to register FactoryNoFunction", "CRITICAL: Failed to register " + tooLong,
  };
  EXPECT_EQ(expected, LogLines());

  MvObject* late = ClassRegistry().Spawn("FactoryLateClass");
  ASSERT_NE(nullptr, late);
  delete late;
  MvObject* longNamed = ClassRegistry().Spawn(longest.c_str());
  ASSERT_NE(nullptr, longNamed);
  // The 259-character name is kept whole as the object's name.
  EXPECT_EQ(longest, longNamed->GetName());
  delete longNamed;
  EXPECT_EQ(nullptr, ClassRegistry().Spawn(tooLong.c_str()));
  // The refused name is not stored in shortened form either: its first 259 characters do not spawn
  // anything.
  EXPECT_EQ(nullptr, ClassRegistry().Spawn(tooLong.substr(0, 259).c_str()));
  // A factory that was refused leaves its name unregistered.
  EXPECT_EQ(nullptr, ClassRegistry().Spawn("FactoryNoFunction"));
}

}  // namespace
