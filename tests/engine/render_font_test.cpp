// Bitmap fonts: the glyph-width file, text layout into sprites and text
// measurement, against a small width table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/mvRuntime.h"
#include "engine/MvConfigCache.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvSpriteDaemon.h"
#include "render_test_support.h"

namespace {

using mvtest::RecordedDraw;
using rendertest::Le16;

const char kFontName[] = "Fonts\\test.tga";

// Widths in pixels of 64-pixel cells: every code a full cell except 'A'
// (half a cell), 'B' (three quarters) and the space (a quarter).
std::string WidthTable() {
  std::string bytes;
  for (int c = 0; c < 256; ++c) {
    int width = 64;
    if (c == 'A') width = 32;
    if (c == 'B') width = 48;
    if (c == ' ') width = 16;
    bytes += Le16(width);
  }
  return bytes;
}

class FontTest : public rendertest::RenderFixture {
protected:
  void SetUp() override {
    RenderFixture::SetUp();
    std::filesystem::create_directories(folder + "/Fonts");
    WriteFile("Fonts/testBM.dat", WidthTable());
    fonts = device.FontMgr();
    ASSERT_NE(fonts, nullptr);
  }

  // Loads the test font and makes it current.
  int UseTestFont() {
    const int id = fonts->GetFont(MvStringT<char>(kFontName));
    fonts->SetFont(id);
    return id;
  }

  // Every glyph quad drawn this frame, in order.
  std::vector<MvSpriteVertex> GlyphTopLefts() {
    device.EndRender();
    std::vector<MvSpriteVertex> corners;
    for (const RecordedDraw& draw : device.Draws()) {
      const int first = static_cast<int>(draw.startIndex / 6) * 4;
      for (int v = first; v < draw.VertexCount(); v += 4) corners.push_back(draw.Vertex<MvSpriteVertex>(v));
    }
    return corners;
  }

  float size() const { return fonts->GetTextSize(); }
  // One line step: (leading + 1) x aspect x size.
  float line() const { return (0.325f + 1.0f) * (800.0f / 600.0f) * 0.02f; }

  MvFontMgr* fonts = nullptr;
};

TEST_F(FontTest, TheWidthTableIsReadFromTheCompanionFile) {
  ASSERT_EQ(UseTestFont(), 0);
  MvFont* font = fonts->GetFont(0);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetNumWidths(), 256);
  EXPECT_FLOAT_EQ(font->GetCharWidth('A'), 0.5f);
  EXPECT_FLOAT_EQ(font->GetCharWidth('B'), 0.75f);
  EXPECT_FLOAT_EQ(font->GetCharWidth(' '), 0.25f);
  EXPECT_FLOAT_EQ(font->GetCharWidth('Z'), 1.0f);
  // Codes outside the table have no width.
  EXPECT_FLOAT_EQ(font->GetCharWidth(-61), 0.0f);
  EXPECT_FLOAT_EQ(font->GetCharWidth(256), 0.0f);
  // The sheet's effect is "FX_" + the name, a copy of "Shader2d" on its
  // texture with flags 4.
  EXPECT_EQ(font->GetFX(), static_cast<int>(device.Effects().GetEffector(MvStringT<char>("FX_Fonts\\test.tga"))));
  mvtest::RecEffector* effect = device.Effects().Get(static_cast<uint32_t>(font->GetFX()));
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->GetPass(0)->texture, device.Textures().StaticIndex(kFontName));
  EXPECT_EQ(effect->GetPass(0)->flags, 4u);
  EXPECT_EQ(effect->shaders.at(0), "Shader2d");
}

TEST_F(FontTest, WidthFilesOfEveryShape) {
  const std::string table = WidthTable();
  std::string big = table;
  big.replace(2 * 'A', 2, Le16(700));
  const struct {
    const char* what;
    const char* sheet;
    const char* file;  // written under Fonts/, or null
    std::string bytes;
    float widthOfA;
    bool fullCells;  // every code falls back to a full cell
    const char* logged;
  } cases[] = {
      {"plain", "Fonts\\plain.tga", "plainBM.dat", table, 0.5f, false, nullptr},
      {"with header", "Fonts\\header.tga", "headerBM.dat", "GINF" + Le32(269) + table, 0.5f, false, nullptr},
      {"upper-case suffix", "Fonts\\upper.TGA", "upperBM.dat", table, 0.5f, false, nullptr},
      {"missing", "Fonts\\missing.tga", nullptr, "", 1.0f, true, "WARNING: Missing glyph-width file for font Fonts\\missing.tga"},
      {"short", "Fonts\\short.tga", "shortBM.dat", table.substr(0, 100), 1.0f, true,
       "WARNING: Short glyph-width file for font Fonts\\short.tga"},
      {"short after header", "Fonts\\shorthead.tga", "shortheadBM.dat", "GINF" + Le32(269) + table.substr(0, 510),
       1.0f, true, "WARNING: Short glyph-width file"},
      {"oversized", "Fonts\\long.tga", "longBM.dat", table + std::string(64, '\x7f'), 0.5f, false, "is longer than 256 widths"},
      {"wider than a cell", "Fonts\\big.tga", "bigBM.dat", big, 1.0f, false, "has widths above the cell size"},
      {"no tga name", "Fonts\\sheet.png", "sheet.pngBM.dat", table, 1.0f, true, "WARNING: No .tga sheet name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.file) WriteFile(std::string("Fonts/") + c.file, c.bytes);
    const int before = c.logged ? LogCount(c.logged) : 0;
    const int id = fonts->GetFont(MvStringT<char>(c.sheet));
    ASSERT_GE(id, 0);
    MvFont* font = fonts->GetFont(id);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetNumWidths(), 256);
    EXPECT_FLOAT_EQ(font->GetCharWidth('A'), c.widthOfA);
    if (c.fullCells) {
      // A fallback leaves no code without a width.
      for (int code = 0; code < 256; ++code) ASSERT_FLOAT_EQ(font->GetCharWidth(code), 1.0f) << code;
    } else {
      EXPECT_FLOAT_EQ(font->GetCharWidth('B'), 0.75f);
    }
    if (c.logged) {
      EXPECT_EQ(LogCount(c.logged), before + 1);
    }
  }
}

TEST_F(FontTest, GlyphsAdvanceByTheirWidths) {
  UseTestFont();
  const float s = size();
  // "A B": A is pre-shifted by (1 - 0.5) / 2 cells; the space then moves on
  // 0.75 less its own pre-shift; B is pre-shifted by (1 - 0.75) / 2.
  fonts->DrawText(0.25f, 0.5f, MvARGB(255, 255, 255, 255), FFF_Left, MvStringT<char>("A B"));
  const std::vector<MvSpriteVertex> glyphs = GlyphTopLefts();
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_NEAR(glyphs[0].x, (0.25f - 0.25f * s) * 800.0f, 1e-3);
  EXPECT_NEAR(glyphs[1].x, (0.25f + 0.75f * s) * 800.0f, 1e-3);
  EXPECT_FLOAT_EQ(glyphs[0].y, 300.0f);
  // Cells of 'A' (65): column 1, row 4 of the 16 x 16 sheet.
  EXPECT_FLOAT_EQ(glyphs[0].u, 1.0f / 16.0f);
  EXPECT_FLOAT_EQ(glyphs[0].v, 4.0f / 16.0f);
  EXPECT_FLOAT_EQ(glyphs[0].z, 0.001f);

  const RecordedDraw& draw = device.Draws().at(0);
  EXPECT_EQ(draw.effector, static_cast<uint32_t>(fonts->GetFont(0)->GetFX()));
  EXPECT_EQ(draw.texture, device.Textures().StaticIndex(kFontName));
  // A glyph's cell is square in pixels: size wide, aspect x size high.
  const MvSpriteVertex bottomRight = draw.Vertex<MvSpriteVertex>(2);
  EXPECT_NEAR(bottomRight.x - glyphs[0].x, s * 800.0f, 1e-3);
  EXPECT_NEAR(bottomRight.y - glyphs[0].y, s * 800.0f, 1e-3);

  const MvRect rect = fonts->GetTextRect(MvStringT<char>("A B"));
  EXPECT_NEAR(rect.right, 1.625f * s, 1e-6);
  EXPECT_NEAR(rect.bottom, line(), 1e-6);
  EXPECT_FLOAT_EQ(rect.left, 0.0f);
  EXPECT_FLOAT_EQ(rect.top, 0.0f);
}

TEST_F(FontTest, PlacementFlags) {
  UseTestFont();
  const float s = size();
  const MvARGB white(255, 255, 255, 255);
  const struct {
    eFontFormatFlags flags;
    const char* text;
    std::vector<float> xs;  // screen fractions of each glyph's left edge
    std::vector<float> ys;
  } cases[] = {
      // Right-aligned: the pen ends at x.
      {FFF_Right, "A B", {0.5f - 1.625f * s - 0.25f * s, 0.5f - 1.625f * s + 0.75f * s}, {0.4f, 0.4f}},
      // Centred on x, a single line stays at y.
      {FFF_Centre, "A B", {0.5f - 0.8125f * s - 0.25f * s, 0.5f - 0.8125f * s + 0.75f * s}, {0.4f, 0.4f}},
      // Three centred lines move up by one line; each newline returns to the
      // shifted margin.
      {FFF_Centre,
       "A\nA\nA",
       {0.5f - 0.5f * s, 0.5f - 0.5f * s, 0.5f - 0.5f * s},
       {0.4f - line(), 0.4f, 0.4f + line()}},
      // Left-aligned lines start at x.
      {FFF_Left, "A\nB", {0.5f - 0.25f * s, 0.5f - 0.125f * s}, {0.4f, 0.4f + line()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    device.ClearRecords();
    fonts->DrawText(0.5f, 0.4f, white, c.flags, MvStringT<char>(c.text));
    const std::vector<MvSpriteVertex> glyphs = GlyphTopLefts();
    ASSERT_EQ(glyphs.size(), c.xs.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_NEAR(glyphs[i].x, c.xs[i] * 800.0f, 2e-3) << i;
      EXPECT_NEAR(glyphs[i].y, c.ys[i] * 600.0f, 2e-3) << i;
    }
  }
}

TEST_F(FontTest, MeasuringLinesAndHighBytes) {
  UseTestFont();
  const float s = size();
  const MvRect two = fonts->GetTextRect(MvStringT<char>("A\nB"));
  EXPECT_NEAR(two.bottom, 2.0f * line(), 1e-6);
  EXPECT_NEAR(two.right, 0.75f * s, 1e-6);
  EXPECT_NEAR(fonts->GetNewLineHeight(), line(), 1e-7);
  EXPECT_EQ(fonts->GetTextRect(MvStringT<char>("")), MvRect());

  // Bytes 128 to 255 are negative codes: never drawn, and their width
  // lookup stays inside the table.
  fonts->DrawText(0.5f, 0.5f, MvARGB(255, 255, 255, 255), FFF_Left, MvStringT<char>("\xC3\xA9" "A\xFF"));
  const std::vector<MvSpriteVertex> glyphs = GlyphTopLefts();
  ASSERT_EQ(glyphs.size(), 1u);
  // Each skipped byte still takes its pre-shift of half a cell.
  EXPECT_NEAR(glyphs[0].x, (0.5f - 1.0f * s - 0.25f * s) * 800.0f, 1e-3);
}

TEST_F(FontTest, SizesLeadingAndFontChoice) {
  GIsDebug = true;
  // Without a current font SizeUp does nothing; SizeDown has no bound.
  fonts->SizeUp(4);
  EXPECT_FLOAT_EQ(fonts->GetTextSize(), 0.02f);
  fonts->SizeDown(10);
  EXPECT_NEAR(fonts->GetTextSize(), -0.005f, 1e-7);
  fonts->SizeUp(10);
  EXPECT_NEAR(fonts->GetTextSize(), -0.005f, 1e-7);

  fonts->SetLeading(1.5f);
  EXPECT_FLOAT_EQ(fonts->GetLeading(), 1.0f);
  fonts->SetLeading(-1.0f);
  EXPECT_FLOAT_EQ(fonts->GetLeading(), 0.0f);
  fonts->SetLeading(0.5f);
  EXPECT_FLOAT_EQ(fonts->GetLeading(), 0.5f);

  // The same name twice: loaded once, same id.
  EXPECT_EQ(UseTestFont(), 0);
  EXPECT_EQ(fonts->GetFont(MvStringT<char>(kFontName)), 0);
  EXPECT_EQ(fonts->GetNumFonts(), 1);
  EXPECT_EQ(device.Textures().LoadCount(kFontName), 1);
  fonts->SizeUp(10);
  EXPECT_NEAR(fonts->GetTextSize(), 0.02f, 1e-7);

  WriteFile("Fonts/otherBM.dat", WidthTable());
  EXPECT_EQ(fonts->SetFont(MvStringT<char>("Fonts\\other.tga")), 1);
  EXPECT_EQ(fonts->GetCurrFontID(), 1);
  // A bad id falls back to font 0.
  EXPECT_EQ(fonts->SetFont(7), 0);
  EXPECT_EQ(fonts->GetCurrFontID(), 0);
  EXPECT_EQ(LogCount("WARNING: invalid font ID in MvFontMgr::SetFont(7)"), 1);
  EXPECT_EQ(fonts->GetFont(-1), nullptr);
  EXPECT_EQ(LogCount("WARNING: invalid font ID in MvFontMgr::GetFont(-1)"), 1);
  // An empty name is refused.
  EXPECT_EQ(fonts->GetFont(MvStringT<char>("")), -1);
  EXPECT_EQ(fonts->GetNumFonts(), 2);
}

TEST_F(FontTest, WithNoFontLoadedNothingIsDrawnOrMeasured) {
  GIsDebug = true;
  ASSERT_EQ(fonts->GetNumFonts(), 0);
  fonts->DrawText(0.1f, 0.1f, MvARGB(), FFF_Right, MvStringT<char>("A B"));
  device.DrawText(0.1f, 0.1f, MvARGB(), FFF_Left, "A");
  EXPECT_EQ(fonts->GetTextRect(MvStringT<char>("A B")), MvRect());
  EXPECT_EQ(fonts->SetFont(0), -1);
  EXPECT_EQ(fonts->GetCurrFontID(), -1);
  EXPECT_EQ(device.SpriteDaemon()->GetQueuedQuads(), 0);
  EXPECT_GE(LogCount("WARNING: Bad font id in MvFontMgr::DrawText(..), using default"), 3);
}

TEST_F(FontTest, TheDeviceDrawsTextThroughItsFontManager) {
  UseTestFont();
  device.DrawText(0.0f, 0.0f, MvARGB(255, 1, 2, 3), FFF_Left, "AB");
  EXPECT_EQ(device.SpriteDaemon()->GetQueuedQuads(), 2);
  device.DrawTextf(0.0f, 0.0f, MvARGB(255, 1, 2, 3), FFF_Left, "%s%d", "A", 42);
  EXPECT_EQ(device.SpriteDaemon()->GetQueuedQuads(), 5);
  // Formatted text is cut to 259 characters.
  device.EndRender();
  device.ClearRecords();
  device.DrawTextf(0.0f, 0.0f, MvARGB(), FFF_Left, "%s", std::string(300, 'A').c_str());
  EXPECT_EQ(device.SpriteDaemon()->GetQueuedQuads(), 259);
  const std::vector<MvSpriteVertex> glyphs = GlyphTopLefts();
  ASSERT_FALSE(glyphs.empty());
  EXPECT_EQ(glyphs[0].colour, 0xFF000000u);

  // Without a font manager the device draws no text.
  device.MvRenderBase::Exit();
  device.DrawText(0.0f, 0.0f, MvARGB(), FFF_Left, "AB");
  device.DrawTextf(0.0f, 0.0f, MvARGB(), FFF_Left, "%s", "AB");
  EXPECT_EQ(device.FontMgr(), nullptr);
}

TEST_F(FontTest, InitLoadsTheConfiguredDefaultFont) {
  MvConfigCache* previous = Engine().GetConfig();
  MvConfigCache config;
  Engine().SetConfig(&config);
  EXPECT_TRUE(fonts->Init());
  EXPECT_EQ(fonts->GetNumFonts(), 0);
  EXPECT_EQ(fonts->GetCurrFontID(), -1);

  config.SetString("App", "DefaultFont", kFontName);
  EXPECT_TRUE(fonts->Init());
  EXPECT_EQ(fonts->GetNumFonts(), 1);
  EXPECT_EQ(fonts->GetCurrFontID(), 0);
  ASSERT_NE(fonts->GetFont(0), nullptr);
  EXPECT_FLOAT_EQ(fonts->GetFont(0)->GetCharWidth('A'), 0.5f);
  // Init starts over: still one font.
  EXPECT_TRUE(fonts->Init());
  EXPECT_EQ(fonts->GetNumFonts(), 1);
  Engine().SetConfig(previous);
}

using FontDeathTest = FontTest;

// A font whose effect cannot be made asks the engine to exit; run in a
// child process, as the exit request is for the whole process.
TEST_F(FontDeathTest, AFontWithoutEffectRequestsExit) {
  EXPECT_EXIT(
      {
        MvConfigCache config;
        config.SetString("App", "DefaultFont", kFontName);
        Engine().SetConfig(&config);
        mvtest::RecordingRenderDevice bare;  // never started: no managers
        mvtest::ScopedEngineRender use(&bare);
        MvFontMgr manager;
        const bool started = manager.Init();
        std::_Exit(!started && GExit && manager.GetNumFonts() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(LogCount("ERROR: Failed to load default font, requesting exit"), 1);
  EXPECT_EQ(LogCount("ERROR: Failed to load default font!"), 1);
}

}  // namespace
