// The credits screen's column of lines: all 33 in their order, each at its
// size step and at its distance below the one before, measured in line
// heights of the size the distance is taken at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "containers/TempLogFixture.h"
#include "engine/MvEngine.h"
#include "engine/render/MvFont.h"
#include "engine/ui_render_fixture.h"
#include "game/frontend/MvKRNStateCredits.h"

namespace {

// Records the text size at each line of text drawn.
class SizedDevice : public uitest::UiRecordingDevice {
public:
  void DrawText(float x, float y, const MvARGB& colour, eFontFormatFlags flags, const char* text) override {
    sizes.push_back(FontMgr() ? FontMgr()->GetTextSize() : 0.0f);
    UiRecordingDevice::DrawText(x, y, colour, flags, text);
  }
  void Forget() {
    UiRecordingDevice::Forget();
    sizes.clear();
  }
  std::vector<float> sizes;
};

// The credits with their scroll position set by the test.
class CreditsAccess : public MvKRNGameStateCredits {
public:
  void ScrollTo(float y) { mfScroll = y; }
};

class CreditsTest : public TempLogFixture {
protected:
  void SetUp() override {
    TempLogFixture::SetUp();
    useDevice.reset(new mvtest::ScopedEngineRender(&device));
    ASSERT_TRUE(device.Init());
    fonts = device.FontMgr();
    ASSERT_NE(fonts, nullptr);
    fonts->SetFont(MvStringT<char>("Fonts\\fontScript.tga"));
  }
  void TearDown() override {
    device.Exit();
    useDevice.reset();
    TempLogFixture::TearDown();
  }

  // The line height at a size step from the current size.
  float LineHeightAt(int step) {
    if (step > 0) fonts->SizeUp(step);
    if (step < 0) fonts->SizeDown(-step);
    const float height = fonts->GetNewLineHeight();
    if (step > 0) fonts->SizeDown(step);
    if (step < 0) fonts->SizeUp(-step);
    return height;
  }

  SizedDevice device;
  std::unique_ptr<mvtest::ScopedEngineRender> useDevice;
  MvFontMgr* fonts = nullptr;
};

TEST_F(CreditsTest, ThirtyThreeLinesInOrderAtTheirSizesAndSpacing) {
  struct Line {
    const char* text;  // null: wording of the product's own
    int step;          // size step while drawn
    int advance;       // line heights below the line before
    int advanceStep;   // size step the line height is taken at
  };
  std::vector<Line> expected = {{nullptr, 2, 0, 0}, {"is", 0, 1, 0}};
  const struct {
    const char* heading;
    int names;
  } groups[] = {{"PROGRAMMING", 1}, {"ART", 1},     {"MUSIC", 1},
                {"ADDITIONAL ART and AUDIO", 6}, {"TESTING", 5}, {"THANKS TO", 4}};
  for (const auto& group : groups) {
    expected.push_back({group.heading, 1, 3, 0});
    for (int i = 0; i < group.names; ++i) expected.push_back({nullptr, 0, i == 0 ? 2 : 1, 0});
  }
  expected.push_back({nullptr, 0, 4, 0});  // the maker's web address
  expected.push_back({"Published by", 0, 4, 0});
  expected.push_back({nullptr, 0, 1, 0});  // the publisher's web address
  for (int i = 0; i < 3; ++i) expected.push_back({nullptr, -2, i == 0 ? 2 : 1, -2});
  expected.push_back({"Thanks for playing!", 0, 2, 0});
  ASSERT_EQ(expected.size(), 33u);

  const float size = fonts->GetTextSize();
  fonts->SizeUp(1);
  const float sizeStep = fonts->GetTextSize() - size;
  fonts->SizeDown(1);
  ASSERT_GT(sizeStep, 0.0f);

  // Only lines strictly inside 0.2 < y < 0.8 are drawn: the column is read
  // in windows, each line by its distance below the first.
  struct Seen {
    float offset;
    std::string text;
    float size;
  };
  std::vector<Seen> seen;
  CreditsAccess credits;
  for (float scroll = 0.79f; scroll > -3.0f; scroll -= 0.5f) {
    credits.ScrollTo(scroll);
    device.Forget();
    credits.Draw(&device);
    ASSERT_EQ(device.sizes.size(), device.texts.size());
    for (size_t i = 0; i < device.texts.size(); ++i) {
      const float offset = device.texts[i].y - scroll;
      const bool known = std::any_of(seen.begin(), seen.end(), [&](const Seen& s) {
        return std::fabs(s.offset - offset) < 1e-4f;
      });
      if (!known) seen.push_back({offset, device.texts[i].text, device.sizes[i]});
    }
    // Draw leaves the size where it found it.
    EXPECT_FLOAT_EQ(fonts->GetTextSize(), size);
  }
  std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.offset < b.offset; });
  ASSERT_EQ(seen.size(), expected.size());

  float offset = 0.0f;
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + seen[i].text);
    offset += static_cast<float>(expected[i].advance) * LineHeightAt(expected[i].advanceStep);
    EXPECT_NEAR(seen[i].offset, offset, 1e-4f);
    EXPECT_NEAR(seen[i].size, size + static_cast<float>(expected[i].step) * sizeStep, 1e-6f);
    if (expected[i].text) {
      EXPECT_EQ(seen[i].text, expected[i].text);
    } else {
      EXPECT_FALSE(seen[i].text.empty());
    }
  }
  // The maker's name is written in capitals.
  EXPECT_TRUE(std::none_of(seen[0].text.begin(), seen[0].text.end(), [](char c) { return std::islower(c); }));
}

}  // namespace
