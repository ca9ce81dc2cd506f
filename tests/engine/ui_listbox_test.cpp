// List box: the scroll buttons appearing with the eleventh item, scrolling
// through their clicks, the mapping of click heights to rows, empty and
// flat boxes, the shared selection effect and the drawing of rows and
// title.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/MvEngine.h"
#include "engine/render/MvFont.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvUIButtons.h"
#include "engine/ui/MvUIListBox.h"
#include "ui_render_fixture.h"
#include "ui_test_controls.h"

namespace {

using uitest::RootDispatcher;
using uitest::Str;

// MakeBox builds boxes that belong to the caller; tests that add one under a root hand it to the
// manager with the root.
class UiListBoxTest : public uitest::UiFixture {
protected:
  // A box at (0.1, 0.25) of 0.8 by 0.5: its item band runs from 0.35 to 0.7
  // in ten rows of 0.035.
  MvUIControlListBox* MakeBox(int items) {
    MvUIControlListBox* box = Make<MvUIControlListBox>("MvUIControlListBox", "saves", 0.1f, 0.25f, 0.8f, 0.5f);
    // Items are named ITEM0, ITEM1 and so on, so an expected text gives the row index directly.
    for (int i = 0; i < items; ++i) box->AddListItem(MvStringT<char>(("ITEM" + std::to_string(i)).c_str()));
    return box;
  }
};

TEST_F(UiListBoxTest, TheScrollButtonsAppearWithTheEleventhItem) {
  // Ten items fit the ten rows without scroll buttons. The eleventh adds the two buttons, and the
  // twelfth adds no more.
  std::unique_ptr<MvUIControlListBox> box(MakeBox(10));
  EXPECT_EQ(box->GetNumChildControls(), 0);
  box->AddListItem(MvStringT<char>("ITEM10"));
  ASSERT_EQ(box->GetNumChildControls(), 2);
  box->AddListItem(MvStringT<char>("ITEM11"));
  EXPECT_EQ(box->GetNumChildControls(), 2);

  MvUIControl* up = box->GetControl(MvStringT<char>("ControlScrollUp"), false);
  MvUIControl* down = box->GetControl(MvStringT<char>("ControlScrollDown"), false);
  ASSERT_NE(up, nullptr);
  ASSERT_NE(down, nullptr);
  EXPECT_TRUE(up->IsA(MvUIControlButton::Type));
  EXPECT_TRUE(up->IsActive());
  EXPECT_TRUE(down->IsActive());
  const float aspect = 800.0f / 600.0f;
  // The up button is 0.04 wide and centred on the box: 0.1 + 0.4 − 0.02 = 0.48. It sits 0.01 below
  // the box top, at 0.26, and its height is scaled by the 800 / 600 aspect.
  EXPECT_FLOAT_EQ(up->GetPosX(), 0.48f);
  EXPECT_FLOAT_EQ(up->GetPosY(), 0.26f);
  EXPECT_FLOAT_EQ(up->GetWidth(), 0.04f);
  EXPECT_FLOAT_EQ(up->GetHeight(), 0.04f * aspect);
  EXPECT_FLOAT_EQ(down->GetPosY(), 0.725f);
  // The button effects are named by prefixing "ShaderControl" to each texture path, with a
  // separate rollover texture for the down button.
  EXPECT_EQ(static_cast<uint32_t>(up->GetEffector()),
            device.Effects().GetEffector(MvStringT<char>("ShaderControlTextures\\ui\\menus\\listboxup.tga")));
  EXPECT_EQ(static_cast<uint32_t>(static_cast<MvUIControlButton*>(down)->GetRolloverEffector()),
            device.Effects().GetEffector(MvStringT<char>("ShaderControlTextures\\ui\\menus\\listboxdownover.tga")));
}

TEST_F(UiListBoxTest, TheScrollButtonsMoveTheTopRowAndPassTheBottomOn) {
  RootDispatcher* root = new RootDispatcher("menu");
  // With twelve items and ten rows, the top row can go from 0 to 2.
  MvUIControlListBox* box = MakeBox(12);
  root->AddChildControl(box);
  Gui().AddControl(root);
  const float downX = 0.5f;
  const float downY = 0.74f;
  const float upY = 0.28f;

  // The down button is near the box's bottom, around (0.5, 0.74). Each click moves the top row by
  // one and is used up without reaching the root.
  EXPECT_TRUE(Gui().LeftClick(downX, downY));
  EXPECT_EQ(box->GetTopItem(), 1);
  EXPECT_TRUE(Gui().LeftClick(downX, downY));
  EXPECT_EQ(box->GetTopItem(), 2);
  EXPECT_TRUE(root->heard.empty());

  // At the bottom the id goes up the chain like any other.
  EXPECT_FALSE(Gui().LeftClick(downX, downY));
  EXPECT_EQ(box->GetTopItem(), 2);
  ASSERT_FALSE(root->heard.empty());
  EXPECT_EQ(root->heard[0], "ControlScrollDown");

  root->heard.clear();
  // Going up from the top row 2 gives 1 and then 0. At 0 the click is still taken and the root
  // hears nothing, unlike the down button at the bottom.
  for (int expected : {1, 0, 0}) {
    EXPECT_TRUE(Gui().LeftClick(downX, upY));
    EXPECT_EQ(box->GetTopItem(), expected);
  }
  EXPECT_TRUE(root->heard.empty());
}

TEST_F(UiListBoxTest, ClickHeightsMapToRowsAndOutsideTheBandClearTheSelection) {
  std::unique_ptr<MvUIControlListBox> box(MakeBox(12));
  struct Case {
    float x, y;
    int top;
    int selected;
  };
  // The row is top + floor((y − 0.35) / 0.035). For example, 0.69 gives floor(9.71) = 9, and 11
  // with top 2. Heights of 0.3 and 0.71 fall outside the band and clear the selection. x = 0.02
  // lies left of the box yet still picks row 0, because only the height is tested.
  const Case cases[] = {
      {0.3f, 0.375f, 0, 0}, {0.3f, 0.69f, 0, 9},  {0.3f, 0.3f, 0, -1},  {0.3f, 0.71f, 0, -1},
      {0.02f, 0.375f, 0, 0}, {0.3f, 0.375f, 2, 2}, {0.3f, 0.69f, 2, 11}, {0.99f, 0.1f, 2, -1},
  };
  for (const Case& c : cases) {
    while (box->GetTopItem() < c.top) box->ControlLeftClicked(MvStringT<char>("ControlScrollDown"));
    box->LeftClick(0.3f, 0.375f);  // a selection to change or clear
    // A row click never counts as handled, so LeftClick is false for every case.
    EXPECT_FALSE(box->LeftClick(c.x, c.y)) << c.x << "," << c.y;
    EXPECT_EQ(box->GetSelected(), c.selected) << c.x << "," << c.y;
  }
  // With top 2, row 9 is item 11, the last one.
  box->LeftClick(0.3f, 0.69f);
  EXPECT_EQ(Str(box->GetCurrentItemText()), "ITEM11");

  // The parent offers clicks to inactive children too.
  box->SetActive(false);
  // The inactive box still takes the click, and the height 0.1, above the band, clears the
  // selection.
  EXPECT_FALSE(box->LeftClick(0.3f, 0.1f));
  EXPECT_EQ(box->GetSelected(), -1);
}

TEST_F(UiListBoxTest, AnEmptyBoxSelectsRowsWithoutItemsAndScrollsNowhere) {
  std::unique_ptr<MvUIControlListBox> box(MakeBox(0));
  // Even with no items, a click in the band selects row 0, while the current text stays empty.
  EXPECT_FALSE(box->LeftClick(0.3f, 0.375f));
  EXPECT_EQ(box->GetSelected(), 0);
  EXPECT_EQ(box->GetCurrentItemText().GetLength(), 0);
  // Up at the top row is taken, down with nothing to show is refused, and the top row stays 0.
  EXPECT_TRUE(box->ControlLeftClicked(MvStringT<char>("ControlScrollUp")));
  EXPECT_FALSE(box->ControlLeftClicked(MvStringT<char>("ControlScrollDown")));
  EXPECT_EQ(box->GetTopItem(), 0);

  box->setTitle(MvStringT<char>("EMPTY"));
  // With no rows to draw, the title is the only text.
  box->Draw(&device);
  ASSERT_EQ(device.texts.size(), 1u);
  EXPECT_EQ(device.texts[0].text, "EMPTY");
}

TEST_F(UiListBoxTest, ABoxWithoutHeightMapsItsOnePointToTheTopRow) {
  std::unique_ptr<MvUIControlListBox> box(
      Make<MvUIControlListBox>("MvUIControlListBox", "flat", 0.1f, 0.5f, 0.8f, 0.0f));
  box->AddListItem(MvStringT<char>("ONLY"));
  // With zero height the band is the single point 0.5: y = 0.5 maps to row 0, and 0.51 lies
  // outside and clears the selection.
  EXPECT_FALSE(box->LeftClick(0.3f, 0.5f));
  EXPECT_EQ(box->GetSelected(), 0);
  EXPECT_EQ(Str(box->GetCurrentItemText()), "ONLY");
  EXPECT_FALSE(box->LeftClick(0.3f, 0.51f));
  EXPECT_EQ(box->GetSelected(), -1);
  // Draw on the zero-height box is called with no expectation beyond returning.
  box->Draw(&device);
}

TEST_F(UiListBoxTest, ClearingKeepsTheSelectionIndexUntilAnItemFillsIt) {
  std::unique_ptr<MvUIControlListBox> box(MakeBox(3));
  // The height 0.39 gives floor(0.04 / 0.035) = row 1.
  box->LeftClick(0.3f, 0.39f);  // row 1
  ASSERT_EQ(Str(box->GetCurrentItemText()), "ITEM1");
  // Clearing removes the items but keeps index 1, so the text is empty until a second item fills
  // row 1.
  box->ClearList();
  EXPECT_EQ(box->GetSelected(), 1);
  EXPECT_EQ(box->GetCurrentItemText().GetLength(), 0);
  box->AddListItem(MvStringT<char>("SAVE0"));
  EXPECT_EQ(box->GetCurrentItemText().GetLength(), 0);
  box->AddListItem(MvStringT<char>("SAVE1"));
  EXPECT_EQ(Str(box->GetCurrentItemText()), "SAVE1");
}

TEST_F(UiListBoxTest, EveryListBoxShowsTheFirstSelectTexture) {
  std::unique_ptr<MvUIControlListBox> first(MakeBox(3));
  std::unique_ptr<MvUIControlListBox> second(MakeBox(3));
  first->SetSelectTexture(MvStringT<char>("Textures\\ui\\first.tga"));
  second->SetSelectTexture(MvStringT<char>("Textures\\ui\\second.tga"));
  // Every box draws its selection with the one effect named "ShaderListBoxSelect". Its texture
  // comes from the first SetSelectTexture, and the second path is never loaded as a texture.
  const uint32_t shared = device.Effects().GetEffector(MvStringT<char>("ShaderListBoxSelect"));
  ASSERT_GE(shared, 4u);
  ASSERT_NE(device.Effects().Get(shared), nullptr);
  EXPECT_EQ(device.Effects().Get(shared)->passes[0].texture, device.Textures().StaticIndex("Textures\\ui\\first.tga"));
  EXPECT_EQ(device.Textures().StaticIndex("Textures\\ui\\second.tga"), -1);

  // The second box's selection quad uses the shared effect.
  second->LeftClick(0.3f, 0.375f);
  second->Draw(&device);
  const std::vector<uitest::SpriteCall> quads = device.Quads();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].fx, shared);
}

TEST_F(UiListBoxTest, DrawShowsTheVisibleRowsTheSelectionAndTheTitle) {
  std::unique_ptr<MvUIControlListBox> box(MakeBox(12));
  box->SetSelectTexture(MvStringT<char>("Textures\\ui\\menus\\listboxselect.tga"));
  box->setTitle(MvStringT<char>("SAVES"));
  box->ControlLeftClicked(MvStringT<char>("ControlScrollDown"));
  // Top row 1 plus row 1 selects item 2.
  box->LeftClick(0.3f, 0.39f);  // top 1 + row 1
  ASSERT_EQ(box->GetSelected(), 2);
  UseFont("Fonts\\fontVanilla.tga");
  const int font = Fonts().GetCurrFontID();
  const float leading = Fonts().GetLeading();
  const float size = Fonts().GetTextSize();

  device.Forget();
  box->Draw(&device);
  // Draw may change the current font, but it restores the font, leading and size it found.
  EXPECT_EQ(Fonts().GetCurrFontID(), font);
  EXPECT_FLOAT_EQ(Fonts().GetLeading(), leading);
  EXPECT_FLOAT_EQ(Fonts().GetTextSize(), size);

  // Ten rows from item 1, the selected one marked, then the title.
  ASSERT_EQ(device.texts.size(), 11u);
  EXPECT_EQ(device.texts[0].text, "ITEM1");
  EXPECT_EQ(device.texts[1].text, "> ITEM2 <");
  EXPECT_EQ(device.texts[9].text, "ITEM10");
  EXPECT_EQ(device.texts[10].text, "SAVES");
  for (const uitest::TextCall& t : device.texts) {
    EXPECT_FLOAT_EQ(t.x, 0.5f);
    EXPECT_EQ(t.flags, FFF_Centre);
    EXPECT_EQ(t.colour.GetDWORD(), 0xFF000000u);
  }
  // The first row's text sits 0.005 below the band top at 0.35, and the title 0.05 below the box
  // top at 0.25.
  EXPECT_FLOAT_EQ(device.texts[0].y, 0.35f + 0.005f);
  EXPECT_FLOAT_EQ(device.texts[10].y, 0.25f + 0.05f);
  // Drawing leaves an effect registered for the script font.
  const uint32_t scriptFx = device.Effects().GetEffector(MvStringT<char>("FX_Fonts\\fontScript.tga"));
  EXPECT_NE(scriptFx, 0u);

  std::vector<uitest::SpriteCall> quads;
  for (const uitest::SpriteCall& s : device.Quads()) {
    if (s.fx == device.Effects().GetEffector(MvStringT<char>("ShaderListBoxSelect"))) quads.push_back(s);
  }
  ASSERT_EQ(quads.size(), 1u);
  // The selection quad is inset by a tenth of the box width (0.1 + 0.08) and spans 0.8 × 0.8 =
  // 0.64. It covers row 1 of the band: y 0.385, height 0.035.
  EXPECT_FLOAT_EQ(quads[0].x, 0.1f + 0.08f);
  EXPECT_NEAR(quads[0].y, 0.35f + 0.035f, 1e-6f);
  EXPECT_FLOAT_EQ(quads[0].w, 0.64f);
  EXPECT_NEAR(quads[0].h, 0.035f, 1e-6f);
}

}  // namespace
