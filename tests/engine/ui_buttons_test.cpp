// Buttons, text buttons, selectors, text boxes and edit boxes: click areas,
// highlights, cycling choices, sizing to the text, line drawing, and the
// edit box's handling of any key sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/MvEngine.h"
#include "engine/render/MvFont.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvUIButtons.h"
#include "ui_render_fixture.h"
#include "ui_test_controls.h"

namespace {

using uitest::Hoverable;
using uitest::Mv;
using uitest::RootDispatcher;
using uitest::Str;

// Font path the text buttons and sizing checks rely on: a text button draws in this font even when
// the manager's current font is another, so Measure and the glyph effector checks use it.
const char* const kVanilla = "Fonts\\fontVanilla.tga";

// Extends the shared UI fixture with text measuring that leaves the font manager exactly as it
// found it.
class UiButtonsTest : public uitest::UiFixture {
protected:
  // The extent of text in the font and size steps given; the current font
  // and size are restored.
  MvRect Measure(const char* font, int steps, const char* text) {
    // Saved first and restored last, so a later Fonts() query in the same test still sees the font
    // the test chose.
    const int saved = Fonts().GetCurrFontID();
    Fonts().SetFont(MvStringT<char>(font));
    // Stepping up by the same count the button was given reproduces the size it draws at; in the
    // sprites recorded below each step adds 0.0025 to the glyph width, so 2 steps add 0.005.
    Fonts().SizeUp(steps);
    const MvRect extent = Fonts().GetTextRect(MvStringT<char>(text));
    // Undone before the font is switched back, so the size change is reversed on the same font it
    // was applied to.
    Fonts().SizeDown(steps);
    Fonts().SetFont(saved);
    return extent;
  }
};

// ---- Textured button ----------------------------------------------------------------

TEST_F(UiButtonsTest, AButtonLightsUpUnlessAnotherControlIsModal) {
  // Hoverable lets the test set the rollover state directly through Hover.
  auto* button = new Hoverable<MvUIControlButton>();
  button->Init();
  button->SetArea(0.1f, 0.1f, 0.2f, 0.1f);
  button->SetTexture(MvStringT<char>("Textures\\ui\\play.tga"));
  button->SetRolloverTexture(MvStringT<char>("Textures\\ui\\playover.tga"));
  // This colour never reaches the sprite: every case below expects opaque white, 0xFFFFFFFF.
  button->SetColour(MvARGB(100, 1, 2, 3));
  button->AddChildControl(new uitest::CountedControl("child"));
  // Both controls hang under one dispatcher that the GUI owns, so the test never deletes them
  // itself.
  RootDispatcher* hud = new RootDispatcher("hud");
  hud->AddChildControl(button);
  MvUIControl* other = new uitest::CountedControl("other");
  hud->AddChildControl(other);
  Gui().AddControl(hud);
  // The rollover effector is named by prefixing ShaderControl to the rollover texture path, as the
  // next assertion checks; the two effectors must differ for the cases to tell the textures apart.
  const uint32_t normal = static_cast<uint32_t>(button->GetEffector());
  const uint32_t lit = static_cast<uint32_t>(button->GetRolloverEffector());
  ASSERT_NE(normal, lit);
  EXPECT_EQ(lit, device.Effects().GetEffector(MvStringT<char>("ShaderControlTextures\\ui\\playover.tga")));

  struct Case {
    bool over;
    MvUIControl* modal;
    uint32_t shown;
  };
  // Cases run in order and modal flags are never cleared. Unhovered shows the normal texture.
  // Hovered with no modal control shows the lit one. Hovered while other is modal shows the normal
  // one. In the last case the button itself has been made modal after other, and it is lit again.
  const Case cases[] = {{false, nullptr, normal}, {true, nullptr, lit}, {true, other, normal}, {true, button, lit}};
  for (const Case& c : cases) {
    if (c.modal) c.modal->SetModal(true);
    button->Hover(c.over);
    // Forget drops the calls recorded so far, so each case inspects only the sprites of its own
    // Draw.
    device.Forget();
    button->Draw(&device);
    ASSERT_EQ(device.sprites.size(), 1u);  // no fade, no child
    EXPECT_EQ(device.sprites[0].fx, c.shown);
    EXPECT_EQ(device.sprites[0].colour.GetDWORD(), 0xFFFFFFFFu);
    // Even in the last case, where the button is modal, its Draw records no fade.
    EXPECT_TRUE(device.fades.empty());
  }
}

// ---- Text button --------------------------------------------------------------------

TEST_F(UiButtonsTest, ATextButtonTakesClicksOnlyInTheMiddleOfItsHeight) {
  // Height 0.125 from 0.5: the band lies strictly between 0.5125 and 0.6125.
  std::unique_ptr<MvUITextButton> button(Make<MvUITextButton>("MvUITextButton", "b", 0.25f, 0.5f, 0.5f, 0.125f));
  struct Case {
    float x, y;
    bool hit;
  };
  // The full width counts with both edges included (x 0.25 and 0.75 hit, 0.76 misses). A tenth of
  // the height is cut off at top and bottom, 0.1 × 0.125 = 0.0125, so y 0.50625 misses, 0.52 and
  // 0.6 hit, and 0.62 misses.
  const Case cases[] = {{0.3f, 0.50625f, false}, {0.3f, 0.5625f, true}, {0.25f, 0.5625f, true},
                        {0.75f, 0.5625f, true},  {0.76f, 0.5625f, false}, {0.3f, 0.52f, true},
                        {0.3f, 0.6f, true},      {0.3f, 0.62f, false},    {0.3f, 0.4f, false}};
  for (const Case& c : cases) EXPECT_EQ(button->CoversPoint(c.x, c.y), c.hit) << c.x << "," << c.y;
}

// A hovered text button normally draws its text a second time in the rollover colour; these rows
// show which highlight colours that second draw is dropped for.
TEST_F(UiButtonsTest, TheHighlightIsSkippedForTheDisabledGreyExceptOnSelectors) {
  struct Case {
    bool selector;
    bool over;
    MvARGB highlight;
    size_t texts;
  };
  // Rows three and four show a plain button dropping a highlight of (64,0,0) or (0,0,64) and
  // drawing only its base text. Row five shows a hovered selector still drawing the (64,0,0) one.
  // Unhovered buttons draw one text in every row.
  const Case cases[] = {
      {false, false, MvARGB(255, 255, 244, 0), 1}, {false, true, MvARGB(255, 255, 244, 0), 2},
      {false, true, MvARGB(255, 64, 0, 0), 1},     {false, true, MvARGB(255, 0, 0, 64), 1},
      {true, true, MvARGB(255, 64, 0, 0), 2},      {true, false, MvARGB(255, 64, 0, 0), 1},
  };
  for (const Case& c : cases) {
    std::unique_ptr<MvUITextButton> button;
    if (c.selector) {
      auto* selector = new Hoverable<MvUISelector>();
      selector->AddSelection(MvStringT<char>("ON"));
      selector->Hover(c.over);
      button.reset(selector);
    } else {
      auto* plain = new Hoverable<MvUITextButton>();
      plain->SetText(MvStringT<char>("ON"));
      plain->Hover(c.over);
      button.reset(plain);
    }
    // Area and colours are set after the hover state, on either kind of button, so every row draws
    // with the same geometry.
    button->SetArea(0.3f, 0.4f, 0.2f, 0.05f);
    button->SetTextColour(MvARGB(255, 1, 2, 3));
    button->SetRolloverTextColour(c.highlight);
    device.Forget();
    button->Draw(&device);
    // The first text is always the base draw, at the area's top-left corner in the normal text
    // colour.
    ASSERT_EQ(device.texts.size(), c.texts);
    EXPECT_EQ(device.texts[0].text, "ON");
    EXPECT_FLOAT_EQ(device.texts[0].x, 0.3f);
    EXPECT_FLOAT_EQ(device.texts[0].y, 0.4f);
    EXPECT_EQ(device.texts[0].colour.GetDWORD(), MvARGB(255, 1, 2, 3).GetDWORD());
    if (c.texts == 2) {
      // The highlight is not drawn over the base text but below it, offset by the button height
      // times the font's new-line height: 0.05 × GetNewLineHeight().
      EXPECT_FLOAT_EQ(device.texts[1].y, 0.4f + 0.05f * Fonts().GetNewLineHeight());
      EXPECT_EQ(device.texts[1].colour.GetDWORD(), c.highlight.GetDWORD());
    }
  }
}

// Another font is made current so the test can tell that the button picks its own font and then
// restores the manager's font and size.
TEST_F(UiButtonsTest, ATextButtonDrawsInItsFontAndSizeAndRestoresTheManager) {
  UseFont("Fonts\\fontOther.tga");
  const int before = Fonts().GetCurrFontID();
  const float size = Fonts().GetTextSize();
  std::unique_ptr<MvUITextButton> button(Make<MvUITextButton>("MvUITextButton", "b", 0.1f, 0.1f, 0.3f, 0.1f));
  button->SetText(MvStringT<char>("GO"));
  // Three size steps on top of the manager's current size, so the glyph sprite width below is size
  // + 3 × 0.0025.
  button->SetTextSize(3);
  button->Draw(&device);
  EXPECT_EQ(Fonts().GetCurrFontID(), before);
  EXPECT_FLOAT_EQ(Fonts().GetTextSize(), size);
  const std::vector<uitest::GlyphLine> lines = device.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "GO");
  // The glyph effector is FX_ followed by the font path: vanilla, not the font made current above.
  const uint32_t vanillaFx = device.Effects().GetEffector(MvStringT<char>("FX_Fonts\\fontVanilla.tga"));
  EXPECT_EQ(device.sprites[0].fx, vanillaFx);
  EXPECT_FLOAT_EQ(device.sprites[0].w, size + 3 * 0.0025f);

  // An empty text and a null device each draw nothing; Forget ensures that any sprite found could
  // only come from these two calls.
  device.Forget();
  button->SetText(MvStringT<char>(""));
  button->Draw(&device);
  button->SetText(MvStringT<char>("GO"));
  button->Draw(nullptr);
  EXPECT_TRUE(device.sprites.empty());
}

TEST_F(UiButtonsTest, CentreAtAndRightJustifySizeTheButtonToItsText) {
  std::unique_ptr<MvUITextButton> button(Make<MvUITextButton>("MvUITextButton", "b", 0.0f, 0.7f, 0.1f, 0.1f));
  button->SetText(MvStringT<char>("PLAY"));
  button->SetTextSize(2);
  // Measured with the same font and two size steps the button uses, so the button's sized area can
  // be compared with this extent.
  const MvRect extent = Measure(kVanilla, 2, "PLAY");
  ASSERT_GT(extent.GetWidth(), 0.0f);

  button->CentreAt(0.5f, 0.5f);
  EXPECT_EQ(button->GetLayout(), MvUITextButton::kLayoutCentred);
  // CentreAt puts the extent's centre on the point and takes the extent as the button's size, so x
  // = 0.5 − width / 2. For example, a width of 0.2 gives 0.4.
  EXPECT_FLOAT_EQ(button->GetPosX(), 0.5f - extent.GetWidth() / 2.0f);
  EXPECT_FLOAT_EQ(button->GetPosY(), 0.5f - extent.GetHeight() / 2.0f);
  EXPECT_FLOAT_EQ(button->GetWidth(), extent.GetWidth());
  EXPECT_FLOAT_EQ(button->GetHeight(), extent.GetHeight());

  button->RightJustify(0.9f);
  EXPECT_EQ(button->GetLayout(), MvUITextButton::kLayoutRightJustified);
  // RightJustify moves the right edge to 0.9 and keeps the vertical position CentreAt gave.
  EXPECT_FLOAT_EQ(button->GetPosX() + button->GetWidth(), 0.9f);
  EXPECT_FLOAT_EQ(button->GetPosY(), 0.5f - extent.GetHeight() / 2.0f);

  // Without a render device only the layout is recorded.
  mvtest::ScopedEngineRender none(nullptr);
  button->SetArea(0.1f, 0.2f, 0.3f, 0.4f);
  button->CentreAt(0.5f, 0.5f);
  EXPECT_EQ(button->GetLayout(), MvUITextButton::kLayoutCentred);
  EXPECT_FLOAT_EQ(button->GetPosX(), 0.1f);
  EXPECT_FLOAT_EQ(button->GetWidth(), 0.3f);
}

// ---- Selector -----------------------------------------------------------------------

TEST_F(UiButtonsTest, ASelectorCyclesItsChoicesAndKeepsItsRightEdge) {
  RootDispatcher root;
  root.known = {"speed"};
  MvUISelector* speed = Make<MvUISelector>("MvUISelector", "speed", 0.0f, 0.0f, 0.1f, 0.1f);
  root.AddChildControl(speed);
  // Each added choice becomes the current one, so after three additions the last, <Fast>, is
  // shown.
  for (const char* choice : {"<Slow>", "<Medium>", "<Fast>"}) speed->AddSelection(MvStringT<char>(choice));
  MvStringT<char> shown;
  speed->GetText(shown);
  EXPECT_EQ(Str(shown), "<Fast>");

  // From here the selector resizes to each new choice while its right edge stays at 0.8.
  speed->RightJustify(0.8f);
  const float h = speed->GetHeight();
  // Clicks go to mid-height, inside the band a text button accepts.
  const float y = speed->GetPosY() + h / 2.0f;
  // A click on the last choice wraps round to the first.
  EXPECT_TRUE(root.LeftClick(0.75f, y));
  speed->GetText(shown);
  EXPECT_EQ(Str(shown), "<Slow>");
  // Compared with a tolerance because the left edge is recomputed from each new width.
  EXPECT_NEAR(speed->GetPosX() + speed->GetWidth(), 0.8f, 1e-5f);

  const float slowWidth = speed->GetWidth();
  EXPECT_TRUE(root.LeftClick(0.75f, y));
  speed->GetText(shown);
  EXPECT_EQ(Str(shown), "<Medium>");
  // <Medium> is wider than <Slow>, so the left edge must move left for the right edge to stay put.
  EXPECT_GT(speed->GetWidth(), slowWidth);
  EXPECT_NEAR(speed->GetPosX() + speed->GetWidth(), 0.8f, 1e-5f);
  EXPECT_TRUE(root.heard.empty());  // the choice is read back, not reported

  // A name that is not among the choices leaves the selection as it was; a known name selects it
  // by index, here 0.
  speed->SetCurrSelection(MvStringT<char>("<Nope>"));
  speed->GetText(shown);
  EXPECT_EQ(Str(shown), "<Medium>");
  speed->SetCurrSelection(MvStringT<char>("<Slow>"));
  EXPECT_EQ(speed->GetCurrSelection(), 0);

  // An inactive selector refuses the click and keeps its choice.
  speed->SetActive(false);
  EXPECT_FALSE(speed->LeftClick(0.75f, y));
  EXPECT_EQ(speed->GetCurrSelection(), 0);
}

// With no choices the click is still taken, but the selection stays at -1 and nothing is shown.
TEST_F(UiButtonsTest, ASelectorWithoutChoicesTakesTheClickAndShowsNothing) {
  std::unique_ptr<MvUISelector> empty(Make<MvUISelector>("MvUISelector", "empty", 0.1f, 0.1f, 0.2f, 0.1f));
  EXPECT_TRUE(empty->LeftClick(0.2f, 0.15f));
  EXPECT_EQ(empty->GetCurrSelection(), -1);
  // Starts non-empty so the check proves GetText overwrote it with nothing.
  MvStringT<char> shown("x");
  empty->GetText(shown);
  EXPECT_EQ(shown.GetLength(), 0);
  empty->Draw(&device);
  EXPECT_TRUE(device.texts.empty());
  // y 0.5 lies below the area, which ends at 0.2, so this click is refused.
  EXPECT_FALSE(empty->LeftClick(0.2f, 0.5f));
}

// ---- Text box -----------------------------------------------------------------------

TEST_F(UiButtonsTest, ATextBoxDrawsOnlyLinesEndedByALineBreak) {
  // Drawn in vanilla, whose new-line height spaces the lines checked below.
  UseFont(kVanilla);
  const float lineHeight = Fonts().GetNewLineHeight();
  std::unique_ptr<MvUIControlTextBox> box(
      Make<MvUIControlTextBox>("MvUIControlTextBox", "box", 0.2f, 0.3f, 0.4f, 0.2f));
  box->SetTextFormat(FFF_Left);
  box->SetTextColour(MvARGB(255, 9, 9, 9));

  // Three lines: A ends with a break and is drawn; the blank line draws nothing; B has no break
  // after it and is dropped.
  box->SetText(MvStringT<char>("A\n\nB"));
  box->Draw(&device);
  std::vector<uitest::GlyphLine> lines = device.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "A");
  EXPECT_FLOAT_EQ(lines[0].x, 0.4f);  // from the middle of the box
  EXPECT_FLOAT_EQ(lines[0].y, 0.3f);
  // The text colour set above is not used: the line comes out opaque white.
  EXPECT_EQ(lines[0].colour.GetDWORD(), 0xFFFFFFFFu);

  device.Forget();
  // With a final break, BC is drawn. The blank line still advances the position, so BC lands two
  // line heights below the top.
  box->SetText(MvStringT<char>("A\n\nBC\n"));
  box->Draw(&device);
  lines = device.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, "BC");
  EXPECT_NEAR(lines[1].y, 0.3f + 2.0f * lineHeight, 1e-6f);
}

// Unlike a text button, a text box draws in the current font, here fontOther. It adds its own size
// steps to the manager's size and restores that size afterwards.
TEST_F(UiButtonsTest, ATextBoxUsesItsSizeStepsInTheCurrentFont) {
  UseFont("Fonts\\fontOther.tga");
  const float size = Fonts().GetTextSize();
  std::unique_ptr<MvUIControlTextBox> box(
      Make<MvUIControlTextBox>("MvUIControlTextBox", "box", 0.0f, 0.0f, 0.4f, 0.2f));
  box->SetTextFormat(FFF_Left);
  box->SetSizeInc(4);
  box->SetText(MvStringT<char>("X\n"));
  box->Draw(&device);
  ASSERT_EQ(device.Lines().size(), 1u);
  EXPECT_EQ(device.sprites.back().fx, device.Effects().GetEffector(MvStringT<char>("FX_Fonts\\fontOther.tga")));
  // Four steps: size + 4 × 0.0025.
  EXPECT_FLOAT_EQ(device.sprites.back().w, size + 4 * 0.0025f);
  EXPECT_FLOAT_EQ(Fonts().GetTextSize(), size);
}

// ---- Edit box -----------------------------------------------------------------------

struct KeyCase {
  const char* name;
  const char* start;
  bool armed;  // the box has just gained the focus
  int maxLength;
  std::vector<int> keys;
  const char* expected;
};

TEST_F(UiButtonsTest, AnEditBoxTypesCapitalsDigitsAndSpacesWithinItsLength) {
  // Arming and then typing replaces the placeholder. The limit refuses a fourth letter, yet
  // backspace (8) still works at the limit. A start text longer than the limit takes no more keys
  // but is shortened by backspace. Removing the last character leaves an empty text with no break.
  // Lower-case letters and the other listed codes are ignored, though an armed box is still
  // cleared. A limit of 0 still lets one character in.
  const KeyCase cases[] = {
      {"placeholder cleared", "<click to enter text>\n", true, 32, {'Q'}, "Q\n"},
      {"fourth refused", "", true, 3, {'A', 'B', 'C', 'D'}, "ABC\n"},
      {"backspace at the limit", "", true, 3, {'A', 'B', 'C', 'D', 8}, "AB\n"},
      {"too long stays", "ABCDE\n", false, 3, {'F', ' ', '1'}, "ABCDE\n"},
      {"too long shortens", "ABCDE\n", false, 3, {8}, "ABCD\n"},
      {"backspace one", "AB\n", false, 32, {8}, "A\n"},
      {"backspace last", "A\n", false, 32, {8}, ""},
      {"backspace empty", "", false, 32, {8, 8}, ""},
      {"other keys clear only", "OLD\n", true, 32, {'a', 'z', 96, 105, 186, 46}, ""},
      {"digits and space", "", true, 32, {'1', '9', ' ', 'X'}, "19 X\n"},
      {"zero length types one", "", true, 0, {'A', 'B'}, "A\n"},
  };
  for (const KeyCase& c : cases) {
    // A new box per row, so no text or focus state carries from one row to the next.
    std::unique_ptr<MvUIControlEditBox> box(Make<MvUIControlEditBox>("MvUIControlEditBox", "e", 0, 0, 0.5f, 0.1f));
    box->SetText(MvStringT<char>(c.start));
    // The limit is set after the text, so a start text may already exceed it.
    box->SetMaxEditLength(c.maxLength);
    if (c.armed) box->GotFocus();
    for (int key : c.keys) box->KeyPressed(key);
    EXPECT_EQ(Str(box->GetText()), c.expected) << c.name;
  }
}

// Enter (13) ends editing: the text stays as typed, and the focus is dropped by both the box and
// the manager.
TEST_F(UiButtonsTest, EnterEndsEditingWithoutChangingTheText) {
  MvUIControlEditBox* box = Make<MvUIControlEditBox>("MvUIControlEditBox", "e", 0.0f, 0.0f, 0.5f, 0.1f);
  Gui().AddControl(box);
  box->SetMaxEditLength(2);
  // A click through the GUI gives the box the focus, and later key presses sent to the GUI reach
  // the focused box.
  EXPECT_TRUE(Gui().LeftClick(0.1f, 0.05f));
  for (int key : {'A', 'B', 'C', 'D'}) Gui().KeyPressed(key);
  ASSERT_EQ(Str(box->GetText()), "AB\n");
  Gui().KeyPressed(13);
  EXPECT_EQ(Str(box->GetText()), "AB\n");
  EXPECT_FALSE(box->HasFocus());
  EXPECT_EQ(Gui().GetFocusControl(), nullptr);
}

TEST_F(UiButtonsTest, AnyKeySequenceLeavesTypedCharactersAndOneLineBreak) {
  std::unique_ptr<MvUIControlEditBox> box(Make<MvUIControlEditBox>("MvUIControlEditBox", "e", 0, 0, 0.5f, 0.1f));
  const int maxLength = 8;
  box->SetMaxEditLength(maxLength);
  // A fixed seed and a linear congruential step make the 20000 keys identical on every run, so a
  // failure can be replayed from its step number.
  uint32_t seed = 12345u;
  for (int step = 0; step < 20000; ++step) {
    seed = seed * 1103515245u + 12345u;
    // Bits 16 and up, modulo 260, give 0 to 259; subtracting 2 yields codes just outside the 0–255
    // range at both ends.
    const int key = static_cast<int>((seed >> 16) % 260u) - 2;  // -2 to 257
    // Re-armed every 97 steps so that the clearing on the first key after focus is exercised too.
    if (step % 97 == 0) box->GotFocus();
    box->KeyPressed(key);
    const std::string text = Str(box->GetText());
    // At most maxLength characters plus the one line break.
    ASSERT_LE(static_cast<int>(text.size()), maxLength + 1) << "step " << step;
    // An empty text carries no break, so only non-empty texts are checked further.
    if (text.empty()) continue;
    ASSERT_EQ(text.back(), '\n') << "step " << step;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      const char ch = text[i];
      ASSERT_TRUE((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == ' ') << "step " << step;
    }
  }
}

TEST_F(UiButtonsTest, ClickingAnEditBoxGivesItTheFocusWithoutReportingUp) {
  RootDispatcher* root = new RootDispatcher("root");
  MvUIControlEditBox* box = Make<MvUIControlEditBox>("MvUIControlEditBox", "name", 0.1f, 0.1f, 0.5f, 0.1f);
  root->AddChildControl(box);
  Gui().AddControl(root);

  // The click gives the box the focus and is taken, yet nothing travels up to the root.
  EXPECT_TRUE(Gui().LeftClick(0.2f, 0.15f));
  EXPECT_EQ(Gui().GetFocusControl(), box);
  EXPECT_TRUE(root->heard.empty());

  // The focus is cleared first so the check below reflects the refused click alone.
  Gui().SetFocusControl(nullptr);
  box->SetActive(false);
  EXPECT_FALSE(box->LeftClick(0.2f, 0.15f));
  EXPECT_EQ(Gui().GetFocusControl(), nullptr);
}

TEST_F(UiButtonsTest, AnEditBoxShowsAHighlightBehindItsTextWhileEditing) {
  UseFont(kVanilla);
  MvUIControlEditBox* box = Make<MvUIControlEditBox>("MvUIControlEditBox", "e", 0.2f, 0.4f, 0.5f, 0.1f);
  Gui().AddControl(box);
  box->SetTextFormat(FFF_Left);
  box->SetEditOffset(0.1f, 0.2f);
  box->SetTextColour(MvARGB(255, 200, 10, 10));
  box->SetColour(MvARGB(120, 255, 255, 255));
  box->SetText(MvStringT<char>("HI\n"));
  // The edit offset is a fraction of the box: 0.2 + 0.1 × 0.5 = 0.25 across and 0.4 + 0.2 × 0.1 =
  // 0.42 down.
  const float x = 0.2f + 0.1f * 0.5f;
  const float y = 0.4f + 0.2f * 0.1f;

  // Without the focus only the text is drawn, in the text colour.
  box->Draw(&device);
  ASSERT_TRUE(device.Quads().empty());
  ASSERT_EQ(device.Lines().size(), 1u);
  EXPECT_FLOAT_EQ(device.Lines()[0].x, x);
  EXPECT_FLOAT_EQ(device.Lines()[0].y, y);
  EXPECT_EQ(device.Lines()[0].colour.GetDWORD(), MvARGB(255, 200, 10, 10).GetDWORD());

  // With the focus the box also draws one quad under the text, at the same point.
  Gui().SetFocusControl(box);
  device.Forget();
  box->Draw(&device);
  const std::vector<uitest::SpriteCall> quads = device.Quads();
  ASSERT_EQ(quads.size(), 1u);
  // Measured without the line break, since the highlight covers only the characters.
  const MvRect extent = Fonts().GetTextRect(MvStringT<char>("HI"));
  EXPECT_EQ(quads[0].fx, device.Effects().GetEffector(MvStringT<char>("ShaderEditBoxEdit")));
  EXPECT_FLOAT_EQ(quads[0].x, x);
  EXPECT_FLOAT_EQ(quads[0].y, y);
  EXPECT_FLOAT_EQ(quads[0].w, extent.GetWidth());
  // The highlight is 0.75 of the text's height and uses the box's colour; the text is still drawn
  // once.
  EXPECT_FLOAT_EQ(quads[0].h, 0.75f * extent.GetHeight());
  EXPECT_EQ(quads[0].colour.GetDWORD(), MvARGB(120, 255, 255, 255).GetDWORD());
  EXPECT_EQ(device.Lines().size(), 1u);
}

}  // namespace
