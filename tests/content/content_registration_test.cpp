// Loading the content library by path, as the engine does, registers its
// thirteen classes in a fixed order, each under its own name with its type
// record hung below the framework class it extends. This binary does not
// link the library, so its static initialisers run here, with the log open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/TempLogFixture.h"
#include "core/MvObject.h"
#include "engine/MvClassFactory.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNItem.h"
#include "game/world/MvKRNLevelInfo.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNMutator.h"
#include "game/world/MvKRNWidget.h"
#include "platform/win32/win32_library.h"

namespace {

class ContentRegistration : public TempLogFixture {};

// The type record X::Type the library exports, by its symbol.
const dtiClass* TypeRecordOf(HMODULE library, const std::string& name) {
  const std::string symbol = "_ZN" + std::to_string(name.size()) + name + "4TypeE";
  return reinterpret_cast<const dtiClass*>(GetProcAddress(library, symbol.c_str()));
}

TEST_F(ContentRegistration, LoadingTheLibraryRegistersItsThirteenClassesInOrder) {
  struct Row {
    const char* name;
    const dtiClass* parent;
  } const rows[] = {
      {"MvRogueMap", &MvKRNMap::Type},       {"MvRogueLevelInfo", &MvKRNLevelInfo::Type},
      {"Enemy", &MvKRNActor::Type},          {"MUTFlying", &MvKRNMutator::Type},
      {"MUTHeal", &MvKRNMutator::Type},      {"Food", &MvKRNItem::Type},
      {"Fuel", &MvKRNItem::Type},            {"Staircase", &MvKRNWidget::Type},
      {"Chest", &MvKRNWidget::Type},         {"MUTPoison", &MvKRNMutator::Type},
      {"MUTProne", &MvKRNMutator::Type},     {"MUTRemove", &MvKRNMutator::Type},
      {"MUTSpeed", &MvKRNMutator::Type},
  };
  for (const Row& row : rows) EXPECT_EQ(nullptr, ClassRegistry().Spawn(row.name)) << row.name << " before loading";

  GIsDebug = true;
  HMODULE library = LoadLibraryA(BRANNOCK_LIBRARY_PATH);
  ASSERT_NE(nullptr, library) << w32LastLibraryError();

  std::vector<std::string> expected;
  for (const Row& row : rows) expected.push_back(std::string("SUCCESS: Registered ") + row.name);
  std::vector<std::string> registered;
  for (const std::string& line : LogLines()) {
    if (line.rfind("SUCCESS: Registered ", 0) == 0 || line.rfind("CRITICAL: Failed to register", 0) == 0) {
      registered.push_back(line);
    }
  }
  EXPECT_EQ(expected, registered);

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const dtiClass* type = TypeRecordOf(library, row.name);
    ASSERT_NE(nullptr, type) << "no exported type record";
    EXPECT_STREQ(row.name, type->GetName());
    EXPECT_EQ(row.parent, type->GetParent()) << "the record names its parent by pointer";
    MvObject* object = ClassRegistry().Spawn(row.name);
    ASSERT_NE(nullptr, object);
    EXPECT_STREQ(row.name, object->GetName());
    EXPECT_EQ(object, object->SafeCast(type));
    EXPECT_TRUE(object->IsA(*row.parent));
    EXPECT_TRUE(object->IsAExactly(*type));
    EXPECT_FALSE(object->IsAExactly(*row.parent));
    object->Destroy();
    delete object;
  }
  // The library stays loaded: the registry keeps its creation functions.
}

}  // namespace
