// The player display's top row: the weapon panel in the top-left corner
// (first weapon's icon, damage, speed, ammunition and the icons of its hit
// effects and edges, with tooltips under the cursor) and the quick-slot bar
// at the top centre (ten squares with the bound items' icons, their digit
// keys and the difficulty markers on either side).
#include <string>

#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIEngineAccess.h"
#include "game/frontend/MvKRNCursor.h"
#include "game/frontend/MvKRNInvItemCtrl.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/world/MvKRNDamage.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNMath.h"
#include "game/world/MvKRNPlayer.h"
#include "game/world/MvKRNWeapon.h"

namespace {

const float kHudDepth = 0.001f;
const float kUVMin = 0.001f;
const float kUVMax = 0.999f;
const MvARGB kWhite(255, 255, 255, 255);
const MvARGB kFaded(128, 255, 255, 255);
// Side of a special-effect icon.
const float kSymbolSize = 0.05f;
// Half the height of a panel value's tooltip region.
const float kTipHalfHeight = 0.025f;
// Spacing of the special-effect icons: aspect x 0.06, fixed at the first
// call in the process (0 until then).
float gSymbolSpacing = 0.0f;

void Sprite(MvRenderBase* render, float x, float y, float w, float h, int fx, const MvARGB& colour) {
  if (fx <= 0) return;
  render->DrawSprite(x, y, w, h, static_cast<uint32_t>(fx), kHudDepth, colour, 0.0f, kUVMin, kUVMin, kUVMax, kUVMax);
}

int Icon(MvRenderBase* render, const MvStringT<char>& texture, const MvStringT<char>& effect) {
  MvEffectorMgr* effectors = render->FXMgr();
  return effectors ? static_cast<int>(effectors->LoadIcon(texture, effect)) : 0;
}

void LoadIfNeeded(MvRenderBase* render, int& fx, const char* texture, const char* effect) {
  if (fx == 0) fx = Icon(render, MvStringT<char>(texture), MvStringT<char>(effect));
}

// The cursor point as fractions of the screen and the cursor's size; all 0
// without a cursor.
struct CursorPoint {
  bool exists = false;
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

CursorPoint CursorOf(MvRenderBase* render) {
  CursorPoint point;
  // No caption under a modal control.
  MvCursor* cursor = KRNHoverCursor();
  if (!cursor || render->GetWidth() == 0 || render->GetHeight() == 0) return point;
  point.exists = true;
  point.x = cursor->CursorScreenX() / static_cast<float>(render->GetWidth());
  point.y = cursor->CursorScreenY() / static_cast<float>(render->GetHeight());
  point.w = cursor->GetCursorWidth();
  point.h = cursor->GetCursorHeight();
  return point;
}

// Sizes the font up for a block of text and back down at its end.
class TextSize {
public:
  TextSize(MvRenderBase* render, int steps) : fonts(render->FontMgr()), n(steps) {
    if (fonts) fonts->SizeUp(n);
  }
  ~TextSize() {
    if (fonts) fonts->SizeDown(n);
  }
  TextSize(const TextSize&) = delete;
  TextSize& operator=(const TextSize&) = delete;

private:
  MvFontMgr* fonts;
  int n;
};

// The text with every part in parentheses removed, parentheses included;
// byte by byte.
MvStringT<char> WithoutParameters(const MvStringT<char>& text) {
  std::string out;
  bool skipping = false;
  const char* bytes = text.c_str();
  for (int i = 0; bytes && i < text.GetLength(); ++i) {
    const char c = bytes[i];
    if (c == '(') {
      skipping = true;
    } else if (c == ')') {
      skipping = false;
    } else if (!skipping) {
      out += c;
    }
  }
  return MvStringT<char>(out.c_str());
}

// One special-effect icon at (x, y) with its label under the cursor.
void DrawSymbol(MvRenderBase* render, const MvStringT<char>& label, const MvStringT<char>& texture, float x, float y,
                const CursorPoint& cursor) {
  const float aspect = render->GetAspectRatio();
  Sprite(render, x, y, kSymbolSize, aspect * kSymbolSize, Icon(render, texture, MvStringT<char>("WeaponSpecial") + texture),
         kWhite);
  if (cursor.exists && cursor.x > x && cursor.x < x + kSymbolSize && cursor.y > y && cursor.y < y + kSymbolSize) {
    render->DrawTextf(cursor.x + cursor.w, cursor.y + cursor.h, kWhite, FFF_Centre, "%s", label.c_str());
  }
}

// The tooltip of a panel value whose region the cursor is in.
void ValueTip(MvRenderBase* render, const CursorPoint& cursor, float y, float xMin, float xMax, const char* tip) {
  if (cursor.x > xMin && cursor.x < xMax && cursor.y > y - kTipHalfHeight && cursor.y < y + kTipHalfHeight) {
    render->DrawTextf(cursor.x + cursor.w, cursor.y + cursor.h, kWhite, FFF_Centre, "%s", tip);
  }
}

}  // namespace

void MvKRNPlayerHUD::DrawEquippedWeaponInfo(MvRenderBase* const render, MvKRNPlayer* player) {
  MvKRNWeapon* weapon = player->GetWeapon(0);
  const CursorPoint cursor = CursorOf(render);
  const float aspect = render->GetAspectRatio();
  const float p = aspect * 0.2f;
  LoadIfNeeded(render, miStatsCellFX, "Textures\\ui\\hud\\statscell.tga", "ShaderStatsCell");
  Sprite(render, 0.0f, 0.0f, 0.2f, aspect * 0.33f, miStatsCellFX, mHUDColour);
  if (!weapon || !weapon->IsValid()) return;

  TextSize size(render, 3);
  DrawWeaponSpecialSymbols(render, weapon, 0.012f, p * 0.67f, cursor.x, cursor.y);
  MvKRNDamage damage;
  weapon->GetWeaponDamage(damage);

  const float damageY = p * 0.819f;
  render->DrawTextf(0.09f, damageY, kWhite, FFF_Centre, "%i", mvKRNTruncToInt(damage.GetPoints()));
  ValueTip(render, cursor, damageY, 0.065f, 0.115f, "Damage");
  const float speedY = p * 0.52f;
  render->DrawTextf(0.1618f, speedY, kWhite, FFF_Centre, "%i", mvKRNTruncToInt(weapon->GetWeaponSpeed() * 10.0f));
  ValueTip(render, cursor, speedY, 0.1368f, 0.1868f, "Speed");

  bool showAmmo = false;
  int ammo = 0;
  if (weapon->GetHUDEffector() != 0) {
    Sprite(render, 0.04f, 0.06f, 0.08f, aspect * 0.08f, static_cast<int>(weapon->GetHUDEffector()), kWhite);
    MvKRNRangedWeapon* ranged = static_cast<MvKRNRangedWeapon*>(weapon->SafeCast(&MvKRNRangedWeapon::Type));
    if (ranged && ranged->GetLoadedAmmo()) {
      MvStringT<char> ammoType;
      player->GetRequiredAmmoType(ammoType);
      ammo = player->Inventory().GetNumItemsOfType(ammoType);
      showAmmo = true;
    }
  } else {
    LoadIfNeeded(render, miFistIconFX, "Textures\\icons\\fist.tga", "ShaderFistIcon");
    Sprite(render, 0.04f, 0.06f, 0.08f, aspect * 0.08f, miFistIconFX, kWhite);
  }
  const float ammoY = p * 0.215f;
  if (showAmmo) render->DrawTextf(0.1512f, ammoY, kWhite, FFF_Left, "%i", ammo);
  ValueTip(render, cursor, ammoY, 0.1262f, 0.1762f, "Ammo");
}

void MvKRNPlayerHUD::DrawWeaponSpecialSymbols(MvRenderBase* const render, MvKRNWeapon* weapon, float x, float y,
                                              float cx, float cy) {
  if (gSymbolSpacing == 0.0f) gSymbolSpacing = render->GetAspectRatio() * 0.06f;
  MvKRNDamage damage;
  weapon->GetWeaponDamage(damage);
  CursorPoint cursor = CursorOf(render);
  cursor.x = cx;
  cursor.y = cy;
  for (int i = 0; i < damage.GetNumHitEffects(); ++i) {
    const MvStringT<char> label = damage.GetHitEffect(i);
    const MvStringT<char> texture =
        MvStringT<char>("Textures\\icons\\mutators\\MUT") + WithoutParameters(label + MvStringT<char>(".tga"));
    DrawSymbol(render, label, texture, x, y, cursor);
    x += gSymbolSpacing;
  }
  for (int i = 0; i < damage.GetNumEdges(); ++i) {
    const MvStringT<char> label = damage.GetEdge(i);
    const MvStringT<char> texture =
        MvStringT<char>("Textures\\icons\\mutators\\edges\\") + label + MvStringT<char>(".tga");
    DrawSymbol(render, label, texture, x, y, cursor);
    x += gSymbolSpacing;
  }
}

void MvKRNPlayerHUD::DrawQuickSlots(MvRenderBase* const render) {
  const float aspect = render->GetAspectRatio();
  const float s = mfQuickSlotsPanelWidth / static_cast<float>(kNumQuickSlots);
  const float y = mfQuickSlotsPanelY;
  MvEffectorMgr* effectors = render->FXMgr();
  const int back = effectors ? static_cast<int>(effectors->GetEffector(MvStringT<char>("ShaderInvCellBackFX"))) : 0;
  MvUIControl* cells = CellsControl();
  if (back != 0) {
    float x = mfQuickSlotsPanelX;
    for (int i = 0; i < kNumQuickSlots; ++i) {
      Sprite(render, x, y, s, aspect * s, back, kFaded);
      // Screen position i shows quick slot (i + 1) mod 10: the bar reads 1 to 9, then 0.
      const int d = (i + 1) % kNumQuickSlots;
      const MvStringT<char> bound = GetQuickSlot(d);
      for (int k = 0; cells && k < cells->GetNumChildControls(); ++k) {
        MvUIControl* child = cells->GetChildControl(k);
        MvKRNInvItemCtrl* cell = child ? static_cast<MvKRNInvItemCtrl*>(child->SafeCast(&MvKRNInvItemCtrl::Type)) : nullptr;
        if (cell && cell->GetInvItemType() == bound) Sprite(render, x, y, s, aspect * s, cell->GetEffector(), kWhite);
      }
      render->DrawTextf(x + 0.1f * s, y, kWhite, FFF_Left, "%i", d);
      x += s;
    }
  }

  MvGame* game = krnGame();
  const int difficulty = game ? game->getDifficulty() : 1;
  const float x0 = mfQuickSlotsPanelX;
  if (difficulty == 0) {
    LoadIfNeeded(render, miDiffModeFX, "Textures\\icons\\shrooms\\shrmSpeed.tga", "ShaderDiffMode");
  } else if (difficulty == 2 || difficulty == 3) {
    LoadIfNeeded(render, miDiffModeSkullsFX, "Textures\\ui\\mapEnemy.tga", "ShaderDiffModeSkulls");
  } else {
    return;
  }
  const int marker = difficulty == 0 ? miDiffModeFX : miDiffModeSkullsFX;
  Sprite(render, x0 - s, y, s, aspect * s, marker, kFaded);
  Sprite(render, x0 + 10.0f * s, y, s, aspect * s, marker, kFaded);
  if (difficulty == 3) {
    Sprite(render, x0 - 2.0f * s, y, s, aspect * s, marker, kFaded);
    Sprite(render, x0 + 11.0f * s, y, s, aspect * s, marker, kFaded);
  }
}
