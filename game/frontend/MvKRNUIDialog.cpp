/*
 * Draws a scroll-style dialog: a middle texture repeated down its height, top and bottom strips
 * across its edges, the child controls, then an icon and text laid out inside a margin. The height
 * is measured once by running the layout pass without drawing on the first Draw, which also spawns
 * the option buttons under the text. The game-over variant ends the running game once when
 * destroyed outside shutdown.
 */
#include "game/frontend/MvKRNUIDialog.h"

#include "core/mvRuntime.h"
#include "engine/MvActor.h"
#include "engine/MvApplication.h"
#include "engine/MvMap.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvUIEngineAccess.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNUIDialog, MvUIDialog)
MV_IMPLEMENT_SPAWNABLE(MvKRNUIGameOverDialog, MvKRNUIDialog)

namespace {

// The strip's effect id; 0 without a render device.
int32_t LoadStrip(const MvStringT<char>& texture) {
  MvEffectorMgr* effectors = UIEffectors();
  if (!effectors) return 0;
  // Each texture gets its own effect name, the prefix joined to the texture path.
  return effectors->LoadIcon(texture, MvStringT<char>("ShaderControl") + texture);
}

}  // namespace

MvKRNUIDialog::MvKRNUIDialog() : topEffector(0), baseEffector(0), laidOut(false) {}

MvKRNUIDialog::~MvKRNUIDialog() { MvUIDialog::Destroy(); }

void MvKRNUIDialog::Serialize(MvBin& bin) { MvUIDialog::Serialize(bin); }

void MvKRNUIDialog::SetTopTexture(const MvStringT<char>& texture) { topEffector = LoadStrip(texture); }

void MvKRNUIDialog::SetBaseTexture(const MvStringT<char>& texture) { baseEffector = LoadStrip(texture); }

namespace {

// Every sprite of the scroll lies at this depth, with texture coordinates
// kept off the texture's edges.
const float kDepth = 0.001f;
const float kUVMin = 0.001f;
const float kUVMax = 0.999f;
// The middle texture repeats once for every this much screen height.
const float kMiddleRepeatHeight = 0.5f;

}  // namespace

void MvKRNUIDialog::Draw(MvRenderBase* const render) {
  // The first draw measures: DrawDialog without drawing returns the height and spawns the options.
  if (!laidOut) {
    height = DrawDialog(render, false);
    laidOut = true;
  }
  if (!render) return;
  if (IsModal()) render->DrawFadeTile(0.5f, kDepth);
  // Strip thickness is the margin's share of the width: margin 0.1 and width 0.6 give 0.06, so the
  // top strip spans posY − 0.03 to posY + 0.03.
  const float m = margin * width;
  // V runs to height / 0.5, so a 0.75-high dialog repeats the middle texture 1.5 times.
  if (effector != 0 && active) {
    render->DrawSprite(posX, posY, width, height, static_cast<uint32_t>(effector), kDepth, colour, 0.0f, kUVMin,
                       kUVMin, kUVMax, height / kMiddleRepeatHeight - kUVMin);
  }
  if (topEffector != 0 && active) {
    render->DrawSprite(posX, posY - m / 2.0f, width, m, static_cast<uint32_t>(topEffector), kDepth, colour, 0.0f,
                       kUVMin, kUVMin, kUVMax, kUVMax);
  }
  if (baseEffector != 0 && active) {
    render->DrawSprite(posX, posY + height - m / 2.0f, width, m, static_cast<uint32_t>(baseEffector), kDepth,
                       colour, 0.0f, kUVMin, kUVMin, kUVMax, kUVMax);
  }
  for (int i = 0; i < GetNumChildControls(); ++i) {
    MvUIControl* child = GetChildControl(i);
    if (child && child->IsActive()) child->Draw(render);
  }
  DrawDialog(render, true);
}

float MvKRNUIDialog::DrawDialog(MvRenderBase* const render, bool draw) {
  const float m = margin * width;
  const float cx = posX + m;
  float cy = posY + m;
  // Ids 0 and 1 draw no icon; the icon's height is its width times the aspect ratio, and the text
  // starts that far lower.
  if (iconEffector > 1) {
    const float aspect = render ? render->GetAspectRatio() : 1.0f;
    const float iconWidth = iconSize * width;
    if (draw && render) {
      render->DrawSprite(cx, cy, iconWidth, iconWidth * aspect, static_cast<uint32_t>(iconEffector), kDepth,
                         MvARGB(255, 255, 255, 255), 0.0f, kUVMin, kUVMin, kUVMax, kUVMax);
    }
    cy += iconWidth * aspect;
  }
  MvFontMgr* fonts = render ? render->FontMgr() : nullptr;
  // Font and size switch for the text and are restored afterwards, so later drawing keeps the
  // earlier font.
  if (fonts && text.GetLength() > 0) {
    const int savedFont = fonts->GetCurrFontID();
    fonts->SetFont(font);
    fonts->SizeUp(textSize);
    if (draw) render->DrawTextf(cx, cy, MvARGB(255, 0, 0, 0), FFF_Left, "%s", text.c_str());
    // The text's measured height moves cy below it; options are spawned there only while the
    // dialog has no children, so repeated passes never add them twice.
    cy += fonts->GetTextRect(text).GetHeight();
    // The buttons are measured in the dialog's font and size, still set.
    if (GetNumChildControls() == 0) SpawnDialogOptions(cy);
    fonts->SizeDown(textSize);
    fonts->SetFont(savedFont);
  }
  // Height from the top edge to the end of the content plus the bottom margin.
  return cy + m - posY;
}

MvKRNUIGameOverDialog::MvKRNUIGameOverDialog() : gameEnded(false) {}

MvKRNUIGameOverDialog::~MvKRNUIGameOverDialog() { gameEnded = true; }

// Ends the game once: the player, then the map, are destroyed and the application goes to the main
// menu; with no player only the flag is set.
void MvKRNUIGameOverDialog::Destroy() {
  // The dialog is also destroyed with the display's control tree at
  // shutdown; the game must not be ended from there.
  if (!gameEnded && !GExit && EngineAlive()) {
    gameEnded = true;
    MvApplication* app = Engine().App();
    MvActor* player = app ? app->GetPlayer() : nullptr;
    if (player) {
      player->Destroy();
      if (MvMap* map = app->Map()) map->Destroy();
      app->ChangeToState(MvStringT<char>("MvKRNGameStateMainMenu"));
    }
  }
  MvKRNUIDialog::Destroy();
}
