/*
 * Implements the heads-up message line and a helper that registers a textured 2D effect. Draw
 * either prints the text or lays out an icon row. The row's equals sign comes from a shared effect
 * kept in the static miEqualsFX, which the first Draw with a device creates through
 * mvKRNMakeAlpha2DEffect. Step only runs down the timer; the list that owns the messages decides
 * when an entry has expired.
 */
#include "game/frontend/MvKRNPlayerMsg.h"

#include "engine/render/MvEffector.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvRenderBase.h"
#include "engine/render/MvTextureBase.h"

int MvKRNPlayerMsg::miEqualsFX = 0;

namespace {

// Side of one cell of an icon row and the gap between cells, in screen
// fractions (not corrected for the aspect ratio).
const float kIconCell = 0.05f;
const float kIconGap = 0.005f;
const float kHudDepth = 0.001f;
const float kUVMin = 0.001f;
const float kUVMax = 0.999f;

void Sprite(MvRenderBase* render, float x, float y, uint32_t fx, const MvARGB& colour) {
  render->DrawSprite(x, y, kIconCell, kIconCell, fx, kHudDepth, colour, 0.0f, kUVMin, kUVMin, kUVMax, kUVMax);
}

}  // namespace

int mvKRNMakeAlpha2DEffect(MvRenderBase* render, const char* effectName, const char* texture) {
  if (!render) return 0;
  MvEffectorMgr* effectors = render->FXMgr();
  MvTextureMgrBase* textures = render->TextureMgr();
  if (!effectors || !textures) return 0;
  MvEffector* effect = effectors->CreateEffector(MvStringT<char>("Shader2d"));
  if (!effect) return 0;
  MvRenderPass* pass = effect->GetPass(0);
  if (!pass) {
    // The effector was never registered, so it is deleted here rather than left behind.
    delete effect;
    return 0;
  }
  pass->texture = static_cast<int32_t>(textures->GetTexture(MvStringT<char>(texture)));
  pass->flags |= PASS_AlphaFromDiffuse;
  return effectors->AddEffector(MvStringT<char>(effectName), effect);
}

bool MvKRNPlayerMsg::operator==(const MvKRNPlayerMsg& other) const {
  return held == other.held && time == other.time && resultIcon == other.resultIcon && text == other.text &&
         icons.GetCount() == other.icons.GetCount();
}

void MvKRNPlayerMsg::Step(float dt) {
  if (!held) time -= dt;
}

void MvKRNPlayerMsg::Draw(MvRenderBase* const render, float x, float& y) {
  if (!render) return;
  // A result of 0 leaves miEqualsFX at 0, so creation is tried again on the next Draw.
  if (miEqualsFX == 0) miEqualsFX = mvKRNMakeAlpha2DEffect(render, "ShaderEqualsFX", "Textures\\ui\\equals.jpg");

  if (!IsIconRow()) {
    render->DrawTextf(x, y, colour, FFF_Centre, "%s", text.GetLength() > 0 ? text.c_str() : "");
    return;
  }

  // Example: 3 icons give 5 cells (three icons, the equals sign and the result). The row is 5*0.05
  // + 4*0.005 = 0.27 wide and starts at 0.5 - 0.135 = 0.365.
  const int cells = icons.GetCount() + 2;
  const float rowWidth = cells * kIconCell + (cells - 1) * kIconGap;
  float cx = 0.5f - rowWidth / 2.0f;
  if (MvFontMgr* fonts = render->FontMgr()) y -= fonts->GetNewLineHeight();

  // Looked up by name: the inventory cells register it; 0 (refused by the
  // device) until one has been drawn.
  const uint32_t back = render->FXMgr() ? render->FXMgr()->GetEffector(MvStringT<char>("ShaderInvCellBackFX")) : 0;
  const MvARGB faint(128, 255, 255, 255);
  const MvARGB white(255, 255, 255, 255);
  for (int i = 0; i < icons.GetCount(); ++i) {
    // Each cell draws the faint cell background first and then the icon over it, at the same
    // depth.
    Sprite(render, cx, y, back, faint);
    Sprite(render, cx, y, static_cast<uint32_t>(icons[i]), white);
    cx += kIconCell + kIconGap;
  }
  Sprite(render, cx, y, static_cast<uint32_t>(miEqualsFX), faint);
  cx += kIconCell + kIconGap;
  Sprite(render, cx, y, back, faint);
  Sprite(render, cx, y, static_cast<uint32_t>(resultIcon), white);
}
