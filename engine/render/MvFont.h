// Bitmap fonts. A font is one texture holding a sheet of 16 x 16 glyph
// cells and a table of glyph widths read from a companion file (the sheet's
// name with ".tga" replaced by "BM.dat"). MvFontMgr owns the loaded fonts,
// keeps a current font, a text size and a line spacing, and lays text out
// glyph by glyph into sprites. Positions are fractions of the screen, y
// downwards; the text size is the glyph width as a fraction of the screen
// width, and line heights are multiplied by the aspect ratio.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "core/MvARGB.h"
#include "core/MvObject.h"
#include "engine/MvClassFactory.h"
#include "engine/MvFrustum.h"
#include "engine/render/MvRenderBase.h"

class MvFont : public MvObject {
  MV_DECLARE_SPAWNABLE(MvFont, MvObject)

  // Effect 0, 16 x 16 cells of 64 pixels, codes 0 to 255, no name or widths.
  MvFont();
  MvFont(const MvFont& other) = default;
  MvFont& operator=(const MvFont& other) = default;
  ~MvFont() override;

  // The MvObject part only.
  void Serialize(MvBin& bin) override;
  // Name and widths emptied, then MvObject::Destroy.
  void Destroy() override;

  // Stores the sheet's texture path (relative to the media folder, e.g.
  // "Fonts\fontVanilla.tga") and loads the glyph widths.
  void SetName(const MvStringT<char>& fontName);
  const MvStringT<char>& GetName() const { return fontName; }
  // Effector id of the sheet; negative values are stored as 0.
  void SetFX(int fx) { effector = fx < 0 ? 0 : fx; }
  int GetFX() const { return effector; }
  // Width of glyph c as a fraction of its cell: widths[c] / cell size. The
  // table is indexed by the code itself; a code outside it has width 0.
  float GetCharWidth(int c) const;
  int GetNumCharsWide() const { return cellsWide; }
  int GetNumCharsHigh() const { return cellsHigh; }
  int GetMinASCII() const { return minASCII; }
  int GetMaxASCII() const { return maxASCII; }
  int GetCellSizePixels() const { return cellSize; }
  // Texture rectangle of the cell of code c.
  void GetCellRect(int c, float& uMin, float& vMin, float& uMax, float& vMax) const;
  // Number of entries of the width table.
  int GetNumWidths() const { return widths.GetCount(); }

protected:
  // Reads cells wide x cells high unsigned 16-bit widths from the width file
  // (after an optional "GINF" header). A missing, short or unnamed file
  // gives every code the full cell width, with one log line.
  void LoadCharWidths();

  int32_t effector;
  int32_t cellsWide;
  int32_t cellsHigh;
  int32_t minASCII;
  int32_t maxASCII;
  MvStringT<char> fontName;
  TDArray<int> widths;
  int32_t cellSize;
};

class MvFontMgr : public MvObject {
  MV_DECLARE_SPAWNABLE(MvFontMgr, MvObject)

  // No fonts, none current, size 0.02, size step 0.0025, leading 0.325.
  MvFontMgr();
  // The manager owns its fonts: a copy would delete them twice.
  MvFontMgr(const MvFontMgr&) = delete;
  MvFontMgr& operator=(const MvFontMgr&) = delete;
  ~MvFontMgr() override;

  // The MvObject part only.
  void Serialize(MvBin& bin) override;
  // Drops all fonts, then loads [App] DefaultFont when the key is present
  // and makes it current; false ("ERROR: Failed to load default font!")
  // when it cannot be loaded. True otherwise.
  bool Init() override;
  // Destroys and deletes every font; no font current.
  void Destroy() override;

  // Id of the font with that sheet name, loading it on first request; -1
  // ("ERROR: Failed to load default font, requesting exit", and the engine
  // is asked to exit) when its effect cannot be made.
  int GetFont(const MvStringT<char>& name);
  // The font, or null (debug "WARNING: invalid font ID in
  // MvFontMgr::GetFont(%i)").
  MvFont* GetFont(int id);
  // Makes id current and returns it; an invalid id makes font 0 current
  // (debug "WARNING: invalid font ID in MvFontMgr::SetFont(%i)") and returns
  // 0. With no font loaded nothing changes and -1 is returned.
  int SetFont(int id);
  // Current = GetFont(name), not validated; returned.
  int SetFont(const MvStringT<char>& name);
  int GetCurrFontID() const { return currentFont; }
  int GetNumFonts() const { return fonts.GetCount(); }

  // Draws text in the current font and size; flags FFF_Left, FFF_Centre
  // (centred on x, and vertically by half the text's line steps) or
  // FFF_Right (ends at x). Nothing with no font loaded.
  void DrawText(float x, float y, const MvARGB& colour, eFontFormatFlags flags, const MvStringT<char>& text);
  // The text's extent from (0, 0): right = widest pen position, bottom =
  // last line's pen y + one line height. (0, 0, 0, 0) for an empty text,
  // without a device or with no font loaded.
  MvRect GetTextRect(const MvStringT<char>& text);
  // (leading + 1) x aspect ratio x text size; 0 without a device.
  float GetNewLineHeight();

  // Text size +n steps while the current font is valid; -n steps always.
  void SizeUp(int steps);
  void SizeDown(int steps);
  float GetTextSize() const { return textSize; }
  // Leading clamped into [0, 1].
  void SetLeading(float newLeading);
  float GetLeading() const { return leading; }

protected:
  // Makes the sheet's effect "FX_" + name: a copy of "Shader2d" showing the
  // texture with flags exactly 4. 0 without a render device, texture
  // manager or effector manager.
  int LoadFontSetFX(const MvStringT<char>& name);

  // The shared glyph walk of DrawText and GetTextRect. Starts at (x, y);
  // with draw set, glyphs are queued as sprites. measureNewlines adds each
  // newline step to the extent's y as well. Returns the extent.
  void LayOut(MvRenderBase* render, MvFont* font, float x, float y, const MvARGB& colour,
              const MvStringT<char>& text, bool draw, bool measureNewlines, float& extentX, float& extentY);
  // The current font after the fallback to font 0 (debug "WARNING: Bad font
  // id in MvFontMgr::DrawText(..), using default"); null with no fonts.
  MvFont* CurrentFontOrDefault();

  int32_t currentFont;
  TDArray<MvFont*> fonts;  // owned; index = font id
  float sizeStep;
  float textSize;
  float leading;
};
