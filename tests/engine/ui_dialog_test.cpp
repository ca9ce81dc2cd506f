// Dialogs: the option buttons made under the text at the first draw, their
// ids travelling to the dispatcher (which may close the dialog while the
// click is still on its way), disabled options, the icon and the empty
// dialog left after closing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/MvEngine.h"
#include "engine/render/MvFont.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvUIButtons.h"
#include "engine/ui/MvUIDialog.h"
#include "ui_render_fixture.h"
#include "ui_test_controls.h"

namespace {

using uitest::RootDispatcher;
using uitest::Str;

// The dialog's text and option labels are measured in this font.
const char* const kVanilla = "Fonts\\fontVanilla.tga";

class UiDialogTest : public uitest::UiFixture {
protected:
  // Each test starts with a dialog under a dispatcher the GUI owns, holding text and three
  // options, the last one disabled; no option button exists until the first Draw.
  void SetUp() override {
    UiFixture::SetUp();
    hud = new RootDispatcher("hud");
    Gui().AddControl(hud);
    dialog = Make<MvUIDialog>("MvUIDialog", "dlg", 0.3f, 0.2f, 0.4f, 0.5f);
    hud->AddChildControl(dialog);
    dialog->SetDialogText(MvStringT<char>("Descend?"));
    dialog->AddDialogOption(MvStringT<char>("Down"), MvStringT<char>("DialogNextLevel"), true);
    dialog->AddDialogOption(MvStringT<char>("Stay"), MvStringT<char>("CancelModal"), true);
    dialog->AddDialogOption(MvStringT<char>("Rope"), MvStringT<char>("UseRope"), false);
  }

  // The extent of text in the dialog's font.
  MvRect Measure(const char* text) {
    const int saved = Fonts().GetCurrFontID();
    Fonts().SetFont(MvStringT<char>(kVanilla));
    const MvRect extent = Fonts().GetTextRect(MvStringT<char>(text));
    Fonts().SetFont(saved);
    return extent;
  }

  // The dialog's child in slot i, seen as a text button; null when the slot is empty.
  MvUITextButton* Option(int i) {
    MvUIControl* child = dialog->GetChildControl(i);
    return child ? static_cast<MvUITextButton*>(child->SafeCast(&MvUITextButton::Type)) : nullptr;
  }

  RootDispatcher* hud = nullptr;
  MvUIDialog* dialog = nullptr;
};

TEST_F(UiDialogTest, TheFirstDrawPlacesTheOptionsUnderTheTextAgainstTheRightEdge) {
  // Padding is a fraction of the height, so the text's top is 0.2 + 0.125 × 0.5 = 0.2625.
  dialog->SetPadding(0.125f);
  EXPECT_EQ(dialog->GetNumChildControls(), 0);
  dialog->Draw(&device);
  ASSERT_EQ(dialog->GetNumChildControls(), 3);

  // The text 0.05 in from the left edge and the top margin of the height.
  ASSERT_FALSE(device.texts.empty());
  EXPECT_EQ(device.texts[0].text, "Descend?");
  EXPECT_FLOAT_EQ(device.texts[0].x, 0.3f + 0.05f);
  EXPECT_FLOAT_EQ(device.texts[0].y, 0.2f + 0.125f * 0.5f);
  EXPECT_EQ(device.texts[0].colour.GetDWORD(), 0xFF000000u);

  // Options stack from the text's bottom, each one its own text height below the last, with right
  // edges at the dialog's right edge 0.7 less 0.05.
  float y = 0.2f + 0.125f * 0.5f + Measure("Descend?").GetHeight();
  const char* labels[] = {"Down", "Stay", "Rope"};
  // A disabled option gets the id NULL instead of its own.
  const char* ids[] = {"DialogNextLevel", "CancelModal", "NULL"};
  for (int i = 0; i < 3; ++i) {
    MvUITextButton* option = Option(i);
    ASSERT_NE(option, nullptr) << i;
    const MvRect extent = Measure(labels[i]);
    EXPECT_EQ(Str(option->GetID()), ids[i]);
    EXPECT_TRUE(option->IsActive());
    EXPECT_NEAR(option->GetPosX() + option->GetWidth(), 0.7f - 0.05f, 1e-6f) << i;
    EXPECT_FLOAT_EQ(option->GetWidth(), extent.GetWidth()) << i;
    EXPECT_NEAR(option->GetPosY(), y, 1e-6f) << i;
    EXPECT_FLOAT_EQ(option->GetHeight(), extent.GetHeight()) << i;
    MvStringT<char> label;
    option->GetText(label);
    EXPECT_EQ(Str(label), labels[i]);
    y += extent.GetHeight();
  }

  // Drawn from the next frame on, as children before the text, the last
  // one greyed out.
  device.Forget();
  // From the second Draw on, the three option texts come first, the disabled one in grey, and the
  // dialog text comes last.
  dialog->Draw(&device);
  ASSERT_EQ(device.texts.size(), 4u);
  EXPECT_EQ(device.texts[0].text, "Down");
  EXPECT_EQ(device.texts[0].colour.GetDWORD(), 0xFF000000u);
  EXPECT_EQ(device.texts[2].text, "Rope");
  EXPECT_EQ(device.texts[2].colour.GetDWORD(), MvARGB(255, 64, 64, 64).GetDWORD());
  EXPECT_EQ(device.texts[3].text, "Descend?");
  EXPECT_EQ(dialog->GetNumChildControls(), 3);
}

// Buttons are made only at the first Draw, so a later option is counted but never gets a button.
TEST_F(UiDialogTest, OptionsAddedAfterTheFirstDrawNeverAppear) {
  dialog->Draw(&device);
  dialog->AddDialogOption(MvStringT<char>("Late"), MvStringT<char>("Late"), true);
  dialog->Draw(&device);
  EXPECT_EQ(dialog->GetNumChildControls(), 3);
  EXPECT_EQ(dialog->GetNumDialogOptions(), 4);
}

// Without text, no option buttons are made either.
TEST_F(UiDialogTest, ADialogWithoutTextShowsNeitherTextNorOptions) {
  dialog->SetDialogText(MvStringT<char>(""));
  dialog->Draw(&device);
  EXPECT_EQ(dialog->GetNumChildControls(), 0);
  EXPECT_TRUE(device.texts.empty());
}

TEST_F(UiDialogTest, AnOptionThatClosesItsDialogReportsItsIdSafely) {
  hud->known = {"CancelModal"};
  std::vector<std::string> seenAfterClosing;
  hud->onLeftClick = [&](const MvStringT<char>& id) {
    // The dispatcher closes the modal dialog first, which deletes the very
    // button whose click this is, and reads the id afterwards.
    if (id == MvStringT<char>("CancelModal")) Gui().SetModalControl(nullptr);
    seenAfterClosing.push_back(Str(id));
  };
  // The dialog is made modal so that clearing the modal control through the manager closes it.
  dialog->SetModal(true);
  dialog->Draw(&device);
  MvUITextButton* stay = Option(1);
  ASSERT_NE(stay, nullptr);
  // The middle of the button, inside the height band text buttons accept.
  const float x = stay->GetPosX() + stay->GetWidth() / 2.0f;
  const float y = stay->GetPosY() + stay->GetHeight() / 2.0f;

  EXPECT_TRUE(Gui().LeftClick(x, y));
  EXPECT_EQ(seenAfterClosing, std::vector<std::string>{"CancelModal"});
  // Closing deactivates the dialog and clears both its option buttons and the options themselves,
  // but leaves it under hud.
  EXPECT_FALSE(Gui().IsModal());
  EXPECT_FALSE(dialog->IsActive());
  EXPECT_EQ(dialog->GetNumChildControls(), 0);
  EXPECT_EQ(dialog->GetNumDialogOptions(), 0);
  EXPECT_EQ(dialog->GetParentControl(), hud);

  // Shown again, it has its text but no options.
  dialog->SetActive(true);
  // Reactivated, it draws its text only: with no options left, no buttons are rebuilt.
  device.Forget();
  dialog->Draw(&device);
  ASSERT_EQ(device.texts.size(), 1u);
  EXPECT_EQ(device.texts[0].text, "Descend?");
  EXPECT_EQ(dialog->GetNumChildControls(), 0);
}

TEST_F(UiDialogTest, ADisabledOptionReportsNullWhichNoOneHandles) {
  hud->known = {"DialogNextLevel", "CancelModal", "UseRope"};
  dialog->SetModal(true);
  dialog->Draw(&device);
  MvUITextButton* rope = Option(2);
  ASSERT_NE(rope, nullptr);
  // Just inside the left edge at mid-height. NULL is not known to hud, so the click is refused and
  // the dialog stays modal.
  EXPECT_FALSE(Gui().LeftClick(rope->GetPosX() + 0.001f, rope->GetPosY() + rope->GetHeight() / 2.0f));
  ASSERT_FALSE(hud->heard.empty());
  EXPECT_EQ(hud->heard[0], "NULL");
  EXPECT_TRUE(Gui().IsModal());

  MvUITextButton* down = Option(0);
  hud->heard.clear();
  // An enabled option's id is known, so the click is taken.
  EXPECT_TRUE(Gui().LeftClick(down->GetPosX() + 0.001f, down->GetPosY() + down->GetHeight() / 2.0f));
  EXPECT_EQ(hud->heard, std::vector<std::string>{"DialogNextLevel"});
}

TEST_F(UiDialogTest, TheIconSitsAboveTheTextAtTheMargin) {
  dialog->SetDialogIcon(MvStringT<char>("Textures\\icons\\stairs.tga"));
  dialog->SetDialogIconSize(0.25f);
  // The icon effector is DlgIcon followed by the path.
  const uint32_t icon = device.Effects().GetEffector(MvStringT<char>("DlgIconTextures\\icons\\stairs.tga"));
  ASSERT_GE(icon, 4u);
  dialog->SetDialogIcon(MvStringT<char>(""));  // keeps the icon
  {
    mvtest::ScopedEngineRender none(nullptr);
    dialog->SetDialogIcon(MvStringT<char>("Textures\\icons\\other.tga"));  // keeps it too
  }

  dialog->Draw(&device);
  const std::vector<uitest::SpriteCall> quads = device.Quads();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].fx, icon);
  // The icon's width is the dialog width times the icon size, 0.4 × 0.25 = 0.1; its height is that
  // times 800/600, about 0.1333.
  const float iconWidth = 0.4f * 0.25f;
  const float iconHeight = iconWidth * (800.0f / 600.0f);
  // A margin of 0.01 of the dialog's width and height puts the icon at 0.304, 0.205.
  EXPECT_FLOAT_EQ(quads[0].x, 0.3f + 0.01f * 0.4f);
  EXPECT_FLOAT_EQ(quads[0].y, 0.2f + 0.01f * 0.5f);
  EXPECT_FLOAT_EQ(quads[0].w, iconWidth);
  EXPECT_FLOAT_EQ(quads[0].h, iconHeight);
  ASSERT_FALSE(device.texts.empty());
  // The text starts right under the icon.
  EXPECT_FLOAT_EQ(device.texts[0].y, 0.2f + 0.01f * 0.5f + iconHeight);
}

TEST_F(UiDialogTest, AModalDialogIsDrawnOverADarkenedScreen) {
  dialog->SetModal(true);
  // Drawing hud reaches the modal dialog, which records one fade of 0.5.
  hud->Draw(&device);
  EXPECT_EQ(device.fades, std::vector<float>{0.5f});
}

}  // namespace
