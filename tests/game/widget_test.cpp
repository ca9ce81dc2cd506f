// Widgets: settings from the section (floor flag, requirement, cursor, use
// text, used minimap icon), use that requires and consumes a carried key,
// use without a requirement or without the item, and the saved fields with
// their version gates.
#include <gtest/gtest.h>

#include <string>

#include "engine/modules/world/WorldArchive.h"
#include "engine/render/MvEffector.h"
#include "engine/ui/MvHUD.h"
#include "game/item_test_support.h"

namespace {

class Widgets : public itemtest::ItemWorld {
protected:
  void SetUp() override {
    ItemWorld::SetUp();
    StartWorld(
        "[Hatch]\nType=MvKRNWidget\nIsFloor=1\nUseCursor=hand.tga\n\n"
        "[Grate]\nType=MvKRNWidget\nIsFloor=-1\n\n"
        "[Rug]\nType=MvKRNWidget\nIsFloor=0.5\n\n"
        "[Chest]\nType=MvKRNWidget\nUseRequires=" + std::string(70, 'k') + "\n\n"
        "[Trapdoor]\nType=MvKRNWidget\nUseCursor=hand.tga\n\n"
        "[Ladder]\nType=MvKRNWidget\nUseCursor=ladder.tga\n\n"
        "[Gate]\nType=MvKRNWidget\nUseRequires=Key\nMinimapIcon=door.tga\nMinimapIconUsed=\n");
    hero = Spawn<MvKRNActor>("Hero");
    ASSERT_NE(nullptr, hero);
  }
  MvKRNWidget* Place(const char* name) { return Spawn<MvKRNWidget>(name); }

  MvKRNActor* hero = nullptr;
};

TEST_F(Widgets, SettingsComeFromTheSection) {
  // A cursor texture gives the index the game's display returns: its first.
  MvKRNWidget* hatch = Place("Hatch");
  EXPECT_EQ(0u, hatch->GetUseCursorFX());
  EXPECT_NE(nullptr, game->GetHUD()->GetCursor(0));
  EXPECT_EQ(nullptr, game->GetHUD()->GetCursor(1));
  const struct {
    const char* type;
    bool floor;
  } cases[] = {{"Hatch", true}, {"Grate", true}, {"Rug", false}, {"Door", false}};
  for (const auto& c : cases) EXPECT_EQ(c.floor, Place(c.type)->IsFloor()) << c.type;

  MvKRNWidget* door = Place("Door");
  EXPECT_EQ(MvStringT<char>("Key"), door->GetUseRequires());
  EXPECT_EQ(MvStringT<char>("opened the door"), door->GetUseText());
  EXPECT_EQ(static_cast<uint32_t>(device.FXMgr()->GetEffector("Mapdoor_open.tga")), door->GetUsedMinimapIcon());
  EXPECT_NE(0u, door->GetUsedMinimapIcon());
  EXPECT_NE(door->GetMinimapIcon(), door->GetUsedMinimapIcon());
  // Without the keys: the defaults, and the used icon is the entity's own.
  MvKRNWidget* post = Place("Post");
  EXPECT_EQ(MvStringT<char>("used the unknown item"), post->GetUseText());
  EXPECT_EQ(0, post->GetUseRequires().GetLength());
  EXPECT_EQ(post->GetMinimapIcon(), post->GetUsedMinimapIcon());
  EXPECT_EQ(1u, post->GetUseCursorFX());
  // An empty value reads as a missing key: the used icon is the entity's own.
  MvKRNWidget* gate = Place("Gate");
  EXPECT_NE(0u, gate->GetMinimapIcon());
  EXPECT_EQ(gate->GetMinimapIcon(), gate->GetUsedMinimapIcon());
  // A required type name that does not fit is refused.
  EXPECT_EQ(0, Place("Chest")->GetUseRequires().GetLength());
}

// Every staircase and chest of every level and of every load named its
// cursor texture, and each one added a cursor the display never released.
TEST_F(Widgets, WidgetsShareOneCursorPerTexture) {
  MvHUD* hud = game->GetHUD();
  ASSERT_NE(nullptr, hud);
  auto cursors = [hud] {
    int n = 0;
    while (hud->GetCursor(n)) ++n;
    return n;
  };
  const struct {
    const char* type;
    uint32_t cursor;
  } cases[] = {{"Hatch", 0}, {"Hatch", 0}, {"Ladder", 1}, {"Trapdoor", 0}, {"Ladder", 1}, {"Hatch", 0}};
  for (const auto& c : cases) EXPECT_EQ(c.cursor, Place(c.type)->GetUseCursorFX()) << c.type;
  EXPECT_EQ(2, cursors());

  // A display whose cursors were destroyed gets the cursor made anew.
  hud->Destroy();
  ASSERT_EQ(0, cursors());
  EXPECT_EQ(0u, Place("Ladder")->GetUseCursorFX());
  EXPECT_EQ(0u, Place("Ladder")->GetUseCursorFX());
  EXPECT_EQ(1u, Place("Hatch")->GetUseCursorFX());
  EXPECT_EQ(2, cursors());
}

TEST_F(Widgets, UseRequiresAndConsumesACarriedKey) {
  MvKRNWidget* door = Place("Door");
  EXPECT_FALSE(door->CanUse(hero));
  EXPECT_FALSE(door->CanUse(nullptr));
  MvKRNItem* key = Give<MvKRNItem>(hero, "Key");
  MvKRNItem* spare = Give<MvKRNItem>(hero, "Key");
  EXPECT_TRUE(door->CanUse(hero));
  door->UsedBy(hero);
  ASSERT_EQ(1u, game->messages.size());
  EXPECT_EQ("Hero opened the door", game->messages[0]);
  EXPECT_FALSE(key->IsValid());
  EXPECT_TRUE(spare->IsValid());
  EXPECT_EQ(1, hero->Inventory().GetNumItemsOfType("Key"));
  EXPECT_EQ(1, door->GetTimesUsed());
  EXPECT_EQ(door->GetUsedMinimapIcon(), door->GetMinimapIcon());
}

TEST_F(Widgets, UseWithoutARequirementOrWithoutTheItem) {
  MvKRNWidget* post = Place("Post");
  const uint32_t icon = post->GetMinimapIcon();
  EXPECT_TRUE(post->CanUse(hero));
  post->UsedBy(hero);
  EXPECT_EQ("Hero used the unknown item", game->messages.back());
  EXPECT_EQ(0, post->GetTimesUsed());
  EXPECT_EQ(icon, post->GetMinimapIcon());
  // A user lacking the key: the message, the count and the icon, no item.
  MvKRNWidget* door = Place("Door");
  Give<MvKRNItem>(hero, "Rock");
  door->UsedBy(hero);
  EXPECT_EQ(1, door->GetTimesUsed());
  EXPECT_EQ(1, hero->Inventory().GetNumberOfItems());
  door->UsedBy(nullptr);
  EXPECT_EQ(1, door->GetTimesUsed());
}

TEST_F(Widgets, SavedUseFieldsFollowTheirVersionsAndTheIconOfThisRunIsKept) {
  MvKRNWidget* door = Place("Door");
  Give<MvKRNItem>(hero, "Key");
  door->UsedBy(hero);
  const uint32_t scriptIcon = door->GetUsedMinimapIcon();
  const std::string path = folder + "/widget.bin";
  const struct {
    int32_t version;
    int timesUsed;
  } cases[] = {{269, 1}, {264, 1}, {263, 0}};
  for (const auto& c : cases) {
    const std::string bytes = worldtest::SaveToBytes(path, [&](MvBin& bin) { door->Serialize(bin); }, c.version);
    MvKRNWidget* copy = Place("Door");
    ASSERT_TRUE(worldtest::LoadFromBytes(path, bytes, [&](MvBin& bin) { copy->Serialize(bin); })) << c.version;
    EXPECT_EQ(c.timesUsed, copy->GetTimesUsed()) << c.version;
    EXPECT_EQ(MvStringT<char>("Key"), copy->GetUseRequires()) << c.version;
    EXPECT_EQ(scriptIcon, copy->GetUsedMinimapIcon()) << c.version;
  }
  // A save from a run whose icon ids differ: the stored id is read, not used.
  std::string bytes = worldtest::SaveToBytes(path, [&](MvBin& bin) { door->Serialize(bin); });
  const uint32_t foreign = 4242;
  bytes.replace(bytes.size() - 4, 4, reinterpret_cast<const char*>(&foreign), 4);
  MvKRNWidget* copy = Place("Door");
  ASSERT_TRUE(worldtest::LoadFromBytes(path, bytes, [&](MvBin& bin) { copy->Serialize(bin); }));
  EXPECT_EQ(scriptIcon, copy->GetUsedMinimapIcon());
}

}  // namespace
