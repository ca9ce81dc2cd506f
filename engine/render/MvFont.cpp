// Bitmap fonts: the glyph-width table of a font sheet, and text layout into
// sprites through the font manager.
#include "engine/render/MvFont.h"

#include <cctype>
#include <string>

#include "core/MvBin.h"
#include "core/MvLogFile.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvTextureBase.h"

namespace {

// Position of the first ".tga" in name, compared without regard to case;
// npos when there is none.
size_t FindTgaSuffix(const std::string& name) {
  for (size_t i = 0; i + 4 <= name.size(); ++i) {
    if (name[i] == '.' && std::tolower(static_cast<unsigned char>(name[i + 1])) == 't' &&
        std::tolower(static_cast<unsigned char>(name[i + 2])) == 'g' &&
        std::tolower(static_cast<unsigned char>(name[i + 3])) == 'a') {
      return i;
    }
  }
  return std::string::npos;
}

// Pen advance of a space, in text sizes.
const float kSpaceAdvance = 0.75f;
// Depth of text sprites.
const float kTextDepth = 0.001f;

}  // namespace

MV_IMPLEMENT_SPAWNABLE(MvFont, MvObject)
MV_IMPLEMENT_SPAWNABLE(MvFontMgr, MvObject)

// ---- MvFont -----------------------------------------------------------------

MvFont::MvFont()
    : effector(0), cellsWide(16), cellsHigh(16), minASCII(0), maxASCII(255), cellSize(64) {}

MvFont::~MvFont() { MvFont::Destroy(); }

void MvFont::Serialize(MvBin& bin) { MvObject::Serialize(bin); }

void MvFont::Destroy() {
  fontName = MvStringT<char>();
  widths.RemoveAll();
  MvObject::Destroy();
}

void MvFont::SetName(const MvStringT<char>& newName) {
  fontName = newName;
  LoadCharWidths();
}

// The guard on cellSize keeps the division defined. For example, widths[65] = 32 in 64-pixel cells
// gives 0.5, so the glyph fills half its cell.
float MvFont::GetCharWidth(int c) const {
  if (c < 0 || c >= widths.GetCount() || cellSize <= 0) return 0.0f;
  return static_cast<float>(widths[c]) / static_cast<float>(cellSize);
}

// Cells run left to right, then top to bottom, from minASCII. With minASCII 0 and 16 cells wide,
// code 65 is column 1, row 4, so u runs from 0.0625 to 0.125 and v from 0.25 to 0.3125. A cell
// count of zero or less counts as 1, so the divisions stay defined.
void MvFont::GetCellRect(int c, float& uMin, float& vMin, float& uMax, float& vMax) const {
  const int wide = cellsWide > 0 ? cellsWide : 1;
  const int high = cellsHigh > 0 ? cellsHigh : 1;
  const int column = (c - minASCII) % wide;
  const int row = (c - minASCII) / wide;
  uMin = static_cast<float>(column) / static_cast<float>(wide);
  vMin = static_cast<float>(row) / static_cast<float>(high);
  uMax = static_cast<float>(column + 1) / static_cast<float>(wide);
  vMax = static_cast<float>(row + 1) / static_cast<float>(high);
}

// The old table is dropped first, so a failed load never leaves the widths of a previous sheet
// behind.
void MvFont::LoadCharWidths() {
  widths.RemoveAll();
  const int count = cellsWide * cellsHigh;
  const std::string name = fontName.c_str() ? fontName.c_str() : "";

  // Every code gets a full cell unless the file supplies its width.
  auto fullCells = [&](const char* why) {
    // This replaces any partly read table, so the table always ends with cellsWide x cellsHigh
    // entries: 256 for the default 16 x 16.
    GLog.printf("WARNING: %s for font %s, glyphs use their full cell width", why, name.c_str());
    widths.RemoveAll();
    for (int i = 0; i < count; ++i) widths.Add(cellSize);
    widths.Compact();
  };

  const size_t suffix = FindTgaSuffix(name);
  if (suffix == std::string::npos) {
    fullCells("No .tga sheet name to find the glyph widths");
    return;
  }
  std::string widthName = name;
  // Only the first ".tga" in any letter case is replaced, so "Fonts\fontVanilla.tga" becomes
  // "Fonts\fontVanillaBM.dat".
  widthName.replace(suffix, 4, "BM.dat");
  std::string media = Engine().getMediaDir().c_str() ? Engine().getMediaDir().c_str() : "";
  // With no media folder known, the path is resolved against the working folder.
  if (media.empty()) media = ".";
  const std::string path = media + "\\" + widthName;

  MvBin bin;
  bin.Loading(false);
  // A path refused by MediaPathAllowed is handled exactly like a missing file.
  if (!Engine().MediaPathAllowed(path.c_str()) || !bin.Open(path.c_str(), 0)) {
    fullCells("Missing glyph-width file");
    return;
  }
  bool oversized = false;
  // Each width is clamped to cellSize, so GetCharWidth never returns more than 1. The clamping is
  // logged once, after the loop.
  for (int i = 0; i < count; ++i) {
    uint16_t width = 0;
    bin << width;
    if (width > cellSize) {
      oversized = true;
      width = static_cast<uint16_t>(cellSize);
    }
    widths.Add(width);
  }
  // The stream state is checked only after all reads, so a short file discards everything it
  // supplied and falls back to full cells.
  if (!bin.IsOK()) {
    bin.Close();
    fullCells("Short glyph-width file");
    return;
  }
  if (bin.BytesLeft() > 0) {
    GLog.printf("WARNING: Glyph-width file %s is longer than %i widths; the rest is ignored", path.c_str(),
                count);
  }
  if (oversized) {
    GLog.printf("WARNING: Glyph-width file %s has widths above the cell size; they are cut to %i",
                path.c_str(), static_cast<int>(cellSize));
  }
  bin.Close();
  widths.Compact();
}

// ---- MvFontMgr --------------------------------------------------------------

MvFontMgr::MvFontMgr() : currentFont(-1), sizeStep(0.0025f), textSize(0.02f), leading(0.325f) {}

MvFontMgr::~MvFontMgr() { MvFontMgr::Destroy(); }

void MvFontMgr::Serialize(MvBin& bin) { MvObject::Serialize(bin); }

// Destroy runs first, so a second Init starts from an empty table. The default font is then the
// first font added, which is why id 0 is made current.
bool MvFontMgr::Init() {
  MvObject::Init();
  Destroy();
  currentFont = -1;
  MvConfigCache* config = Engine().GetConfig();
  MvStringT<char> defaultFont;
  // An absent or empty [App] DefaultFont loads no font.
  if (config && config->GetString("App", "DefaultFont", defaultFont)) {
    if (GetFont(defaultFont) == -1) {
      GLog.printf("ERROR: Failed to load default font!");
      return false;
    }
    currentFont = 0;
  }
  return true;
}

void MvFontMgr::Destroy() {
  // Each font is destroyed, deleted and its slot nulled before the table is emptied.
  for (int i = 0; i < fonts.GetCount(); ++i) {
    if (fonts[i]) {
      fonts[i]->Destroy();
      delete fonts[i];
      fonts[i] = nullptr;
    }
  }
  fonts.RemoveAll();
  currentFont = -1;
}

int MvFontMgr::GetFont(const MvStringT<char>& name) {
  if (name.GetLength() == 0) {
    GLog.printf("WARNING: Empty font name in MvFontMgr::GetFont(..)");
    return -1;
  }
  // Lookup is by exact sheet name, so each sheet is loaded and given an effect only once.
  for (int i = 0; i < fonts.GetCount(); ++i) {
    if (fonts[i] && fonts[i]->GetName() == name) return i;
  }
  const int fx = LoadFontSetFX(name);
  // LoadFontSetFX returns 0 on failure, and an effect id of 0 is refused as well.
  if (fx < 1) {
    GLog.printf("ERROR: Failed to load default font, requesting exit");
    Engine().Exit();
    return -1;
  }
  MvFont* font = Engine().Spawn<MvFont>("MvFont");
  if (!font) return -1;
  font->SetFX(fx);
  // SetFX comes first; SetName then reads the glyph widths for the sheet.
  font->SetName(name);
  return fonts.Add(font);
}

MvFont* MvFontMgr::GetFont(int id) {
  if (id >= 0 && id < fonts.GetCount()) return fonts[id];
  GLog.DebugPrintf("WARNING: invalid font ID in MvFontMgr::GetFont(%i)", id);
  return nullptr;
}

int MvFontMgr::SetFont(int id) {
  if (id >= 0 && id < fonts.GetCount()) {
    currentFont = id;
    return id;
  }
  GLog.DebugPrintf("WARNING: invalid font ID in MvFontMgr::SetFont(%i)", id);
  // Font 0 only exists once a font was loaded.
  if (fonts.GetCount() == 0) return currentFont;
  currentFont = 0;
  return 0;
}

int MvFontMgr::SetFont(const MvStringT<char>& name) {
  // A failed load stores -1 here; CurrentFontOrDefault later replaces it with 0 if any font
  // exists.
  currentFont = GetFont(name);
  return currentFont;
}

MvFont* MvFontMgr::CurrentFontOrDefault() {
  // This also repairs currentFont as a side effect, for GetTextRect as much as for DrawText.
  if (currentFont < 0 || currentFont >= fonts.GetCount()) {
    GLog.DebugPrintf("WARNING: Bad font id in MvFontMgr::DrawText(..), using default");
    if (fonts.GetCount() == 0) return nullptr;
    currentFont = 0;
  }
  return fonts[currentFont];
}

float MvFontMgr::GetNewLineHeight() {
  MvRenderBase* render = Engine().Render();
  if (!render) return 0.0f;
  // With leading 0.325, aspect ratio 4/3 and size 0.02, the result is 1.325 x 1.3333 x 0.02, about
  // 0.0353.
  return (leading + 1.0f) * render->GetAspectRatio() * textSize;
}

void MvFontMgr::LayOut(MvRenderBase* render, MvFont* font, float x, float y, const MvARGB& colour,
                       const MvStringT<char>& text, bool draw, bool measureNewlines, float& extentX,
                       float& extentY) {
  const float aspect = render->GetAspectRatio();
  const float lineHeight = GetNewLineHeight();
  const char* chars = text.c_str();
  float penX = x;
  float penY = y;
  extentX = x;
  extentY = y;
  for (int i = 0; i < text.GetLength(); ++i) {
    // Codes are signed bytes: 128 to 255 come out negative and are skipped
    // below, with no width of their own.
    const int c = static_cast<signed char>(chars[i]);
    // Each glyph is centred in its cell. The pen steps back by off, the full cell is drawn there,
    // and the pen then moves on by w + off, so the net advance is w x size. For w = 0.5, off =
    // 0.25: the visible half starts at the old pen position and the pen ends 0.5 x size further
    // on.
    const float w = font->GetCharWidth(c);
    const float off = (1.0f - w) * 0.5f;
    penX -= off * textSize;
    if (c == '\n') {
      penY += lineHeight;
      penX = x;
      // Only GetTextRect counts newlines into the extent. DrawText's measuring pass sees only pen
      // y values of lines that hold a glyph.
      if (measureNewlines) extentY += lineHeight;
      continue;
    }
    if (c == ' ') {
      penX += kSpaceAdvance * textSize;
      continue;
    }
    // Codes outside the font's range are not drawn and do not advance by their own width.
    if (c < font->GetMinASCII() || c > font->GetMaxASCII()) continue;
    if (draw) {
      float uMin = 0.0f;
      float vMin = 0.0f;
      float uMax = 0.0f;
      float vMax = 0.0f;
      font->GetCellRect(c, uMin, vMin, uMax, vMax);
      // The sprite height is the aspect ratio x size, so the cells come out square on screen.
      render->DrawSprite(penX, penY, textSize, aspect * textSize, static_cast<uint32_t>(font->GetFX()), kTextDepth,
                         colour, 0.0f, uMin, vMin, uMax, vMax);
    }
    penX += (w + off) * textSize;
    // The extent is taken after each glyph's advance, so the widest line sets extentX.
    if (penX > extentX) extentX = penX;
    if (penY > extentY) extentY = penY;
  }
}

void MvFontMgr::DrawText(float x, float y, const MvARGB& colour, eFontFormatFlags flags,
                         const MvStringT<char>& text) {
  MvFont* font = CurrentFontOrDefault();
  if (!font || text.GetLength() == 0) return;
  // Right alignment is an exact flag comparison; the whole text is measured by GetTextRect and x
  // moved left by its width.
  if (flags == FFF_Right) x -= GetTextRect(text).GetWidth();
  MvRenderBase* render = Engine().Render();
  if (!render) {
    GLog.DebugPrintf("ERROR: NULL render in MvFontMgr::DrawText(..)");
    return;
  }
  // Left-aligned text is drawn at once; any other placement is measured by
  // a first pass and drawn by a second.
  const int passes = flags == FFF_Left ? 1 : 2;
  for (int pass = 0; pass < passes; ++pass) {
    const bool draw = pass == passes - 1;
    float extentX = x;
    float extentY = y;
    LayOut(render, font, x, y, colour, text, draw, false, extentX, extentY);
    if (draw) break;
    // Only centring moves the start. For example, with one newline and a line height of 0.0353, y
    // rises by about 0.0177 before the drawing pass.
    if (flags & FFF_Centre) {
      x -= (extentX - x) / 2.0f;
      y -= (extentY - y) / 2.0f;
    }
  }
}

MvRect MvFontMgr::GetTextRect(const MvStringT<char>& text) {
  MvFont* font = CurrentFontOrDefault();
  if (!font) return MvRect();
  MvRenderBase* render = Engine().Render();
  if (!render) {
    GLog.DebugPrintf("ERROR: NULL render in MvFontMgr::DrawText(..)");
    return MvRect();
  }
  if (text.GetLength() == 0) return MvRect();
  float extentX = 0.0f;
  float extentY = 0.0f;
  LayOut(render, font, 0.0f, 0.0f, MvARGB(), text, false, true, extentX, extentY);
  // One line height is added so the last line's own glyph row is included.
  return MvRect(0.0f, 0.0f, extentX, extentY + GetNewLineHeight());
}

void MvFontMgr::SizeUp(int steps) {
  if (currentFont >= 0 && currentFont < fonts.GetCount()) textSize += static_cast<float>(steps) * sizeStep;
}

// Unlike SizeUp, no valid font is needed here, and the size has no lower bound.
void MvFontMgr::SizeDown(int steps) { textSize -= static_cast<float>(steps) * sizeStep; }

void MvFontMgr::SetLeading(float newLeading) {
  // For example, 1.5 becomes 1 and -0.2 becomes 0.
  leading = newLeading < 0.0f ? 0.0f : (newLeading > 1.0f ? 1.0f : newLeading);
}

int MvFontMgr::LoadFontSetFX(const MvStringT<char>& name) {
  MvRenderBase* render = Engine().Render();
  if (!render || !render->TextureMgr() || !render->FXMgr()) return 0;
  MvEffector* effector = render->FXMgr()->CreateEffector(MvStringT<char>("Shader2d"));
  if (!effector) return 0;
  MvRenderPass* pass = effector->GetPass(0);
  if (!pass) {
    delete effector;
    return 0;
  }
  // Unlike MvEffectorMgr::LoadIcon, a texture index of 0 or less is not checked here; the effect
  // is registered regardless.
  pass->texture = static_cast<int32_t>(render->TextureMgr()->GetTexture(name));
  pass->flags = PASS_AlphaFromDiffuse;
  // By the manager's id rules, an equal effector already registered under this name is reused and
  // the new one deleted.
  return render->FXMgr()->AddEffector(MvStringT<char>("FX_") + name, effector);
}
