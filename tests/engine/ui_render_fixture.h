// The fixture of the control tests: a started recording render device as the
// engine's render device and a fresh user-interface manager, in a temporary
// working folder with the log open there. The device also records, as the
// controls make them, every sprite, fade tile and text call, and reads the
// characters of font glyphs back from their cells.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "containers/TempLogFixture.h"
#include "engine/MvEngine.h"
#include "engine/render/MvFont.h"
#include "engine/support/RecordingRenderDevice.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvUIControl.h"
#include "ui_test_support.h"

namespace uitest {

struct SpriteCall {
  float x, y, w, h;
  uint32_t fx;
  MvARGB colour;
  float uMin, vMin, uMax, vMax;

  // A glyph covers one of the 16 x 16 cells of a font sheet.
  bool IsGlyph() const { return std::fabs((uMax - uMin) - 1.0f / 16.0f) < 1e-4f; }
  char Glyph() const {
    return static_cast<char>(std::lround(vMin * 16.0f) * 16 + std::lround(uMin * 16.0f));
  }
};

struct TextCall {
  float x, y;
  MvARGB colour;
  eFontFormatFlags flags;
  std::string text;
};

// A line of glyphs drawn one after another at one height.
struct GlyphLine {
  float x, y;
  std::string text;
  MvARGB colour;
};

class UiRecordingDevice : public mvtest::RecordingRenderDevice {
public:
  bool DrawSprite(float x, float y, float w, float h, uint32_t fx, float z, const MvARGB& colour, float rotDeg,
                  float uMin, float vMin, float uMax, float vMax) override {
    sprites.push_back(SpriteCall{x, y, w, h, fx, colour, uMin, vMin, uMax, vMax});
    return MvRenderBase::DrawSprite(x, y, w, h, fx, z, colour, rotDeg, uMin, vMin, uMax, vMax);
  }
  void DrawFadeTile(float alpha, float z) override {
    fades.push_back(alpha);
    MvRenderBase::DrawFadeTile(alpha, z);
  }
  void DrawText(float x, float y, const MvARGB& colour, eFontFormatFlags flags, const char* text) override {
    texts.push_back(TextCall{x, y, colour, flags, text ? text : ""});
    MvRenderBase::DrawText(x, y, colour, flags, text);
  }
  void DrawTextf(float x, float y, const MvARGB& colour, eFontFormatFlags flags, const char* format,
                 ...) override {
    char buffer[260];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    texts.push_back(TextCall{x, y, colour, flags, buffer});
    if (FontMgr()) FontMgr()->DrawText(x, y, colour, flags, MvStringT<char>(buffer));
  }

  // Sprites that are not glyphs.
  std::vector<SpriteCall> Quads() const {
    std::vector<SpriteCall> out;
    for (const SpriteCall& s : sprites) {
      if (!s.IsGlyph()) out.push_back(s);
    }
    return out;
  }
  // Consecutive glyphs at one height read back as lines of text (spaces
  // are not drawn).
  std::vector<GlyphLine> Lines() const {
    std::vector<GlyphLine> out;
    bool open = false;
    for (const SpriteCall& s : sprites) {
      if (!s.IsGlyph()) {
        open = false;
        continue;
      }
      if (!open || std::fabs(out.back().y - s.y) > 1e-5f) out.push_back(GlyphLine{s.x, s.y, "", s.colour});
      out.back().text += s.Glyph();
      open = true;
    }
    return out;
  }
  void Forget() {
    sprites.clear();
    fades.clear();
    texts.clear();
  }

  std::vector<SpriteCall> sprites;
  std::vector<float> fades;
  std::vector<TextCall> texts;
};

class UiFixture : public TempLogFixture {
protected:
  void SetUp() override {
    TempLogFixture::SetUp();
    useRender = new mvtest::ScopedEngineRender(&device);
    ASSERT_TRUE(device.Init());
  }
  void TearDown() override {
    delete gui;
    gui = nullptr;
    device.Exit();
    delete useRender;
    useRender = nullptr;
    TempLogFixture::TearDown();
  }

  MvGUI& Gui() { return **gui; }
  MvFontMgr& Fonts() { return *device.FontMgr(); }
  // Loads the font and makes it current.
  void UseFont(const char* name) { Fonts().SetFont(MvStringT<char>(name)); }

  // A control of class T spawned by name and Init-ed, with an area and id.
  template <class T>
  T* Make(const char* className, const char* id, float x, float y, float w, float h) {
    T* control = Engine().Spawn<T>(className);
    EXPECT_NE(control, nullptr);
    if (!control) return nullptr;
    control->Init();
    control->SetArea(x, y, w, h);
    control->SetID(MvStringT<char>(id));
    return control;
  }

  UiRecordingDevice device;
  mvtest::ScopedEngineRender* useRender = nullptr;
  ScopedEngineGUI* gui = new ScopedEngineGUI();
};

}  // namespace uitest
