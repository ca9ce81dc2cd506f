/*
 * Keeps a list of cursors, one of which is current, and draws the current one as a textured sprite
 * on top of the control tree. AddCursorOfClass builds a two-dimensional effector for a texture,
 * spawns a cursor and sizes it. SetCursor changes the current index and moves the new cursor so
 * that the hot spot stays on the same pixel. A cursor's position is held in pixels and turned into
 * screen fractions only when it is drawn; its size and hot spot are held in screen fractions.
 * UIGameCursor reaches the current cursor from anywhere through the engine, the application and
 * its HUD.
 */
#include "engine/ui/MvHUD.h"

#include "core/MvARGB.h"
#include "engine/MvApplication.h"
#include "engine/MvDemoEntity.h"
#include "engine/MvEngine.h"
#include "engine/MvObjectMgr.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvRenderBase.h"
#include "engine/render/MvTextureBase.h"
#include "engine/ui/MvUIEngineAccess.h"

MV_IMPLEMENT_SPAWNABLE(MvCursor, MvObject)
MV_IMPLEMENT_SPAWNABLE(MvHUD, MvUIControl)

namespace {

const float kSpriteDepth = 0.001f;
// Size of every cursor, in screen fractions.
const float kCursorSize = 0.05f;

}  // namespace

// Walks from the engine to the application (only if it is an MvGame), then to its HUD and the
// current cursor, and returns null at the first link that is missing.
MvCursor* UIGameCursor() {
  if (!EngineAlive()) return nullptr;
  MvApplication* app = Engine().App();
  if (!app) return nullptr;
  MvGame* game = static_cast<MvGame*>(app->SafeCast(&MvGame::Type));
  if (!game) return nullptr;
  MvHUD* hud = game->GetHUD();
  return hud ? hud->GetCursor(-1) : nullptr;
}

// ---- MvCursor --------------------------------------------------------------------

MvCursor::MvCursor()
    : screenX(0.0f), screenY(0.0f), target(-1), cursorWidth(0.0f), cursorHeight(0.0f), effector(0) {}

// Copies every field, so the copy draws with the same effector index and points at the same target
// id.
MvCursor::MvCursor(const MvCursor& other)
    : MvObject(other),
      clickOffset(other.clickOffset),
      screenX(other.screenX),
      screenY(other.screenY),
      target(other.target),
      cursorWidth(other.cursorWidth),
      cursorHeight(other.cursorHeight),
      effector(other.effector) {}

MvCursor& MvCursor::operator=(const MvCursor& other) {
  if (this == &other) return *this;
  MvObject::operator=(other);
  clickOffset = other.clickOffset;
  screenX = other.screenX;
  screenY = other.screenY;
  target = other.target;
  cursorWidth = other.cursorWidth;
  cursorHeight = other.cursorHeight;
  effector = other.effector;
  return *this;
}

MvCursor::~MvCursor() {}

void MvCursor::Serialize(MvBin&) {}

void MvCursor::Step(float) {}

void MvCursor::Draw(MvRenderBase* const render) {
  if (!render) return;
  const uint32_t screenWidth = render->GetWidth();
  const uint32_t screenHeight = render->GetHeight();
  // A surface of no size has no screen fractions.
  if (screenWidth == 0 || screenHeight == 0) return;
  // Pixel position to screen fraction: a screenX of 640 on a device 1280 pixels wide gives 0.5.
  const float x = screenX / static_cast<float>(screenWidth);
  const float y = screenY / static_cast<float>(screenHeight);
  const float aspect = render->GetAspectRatio();
  render->DrawSprite(x, y, cursorWidth, cursorHeight * aspect, static_cast<uint32_t>(effector), kSpriteDepth,
                     MvARGB(255, 255, 255, 255), 0.0f, 0.001f, 0.001f, 0.999f, 0.999f);
  // The tooltip needs a target that still resolves in the running object manager; an empty tooltip
  // draws nothing.
  MvDemoEntity* entity = GetCursorTarget();
  if (!entity) return;
  const MvStringT<char> tooltip = entity->GetTooltip();
  if (tooltip.GetLength() == 0) return;
  render->DrawText(x + cursorWidth, y + cursorHeight * aspect, MvARGB(200, 255, 255, 255), FFF_Left,
                   tooltip.c_str());
}

void MvCursor::SetCursorDimensions(float w, float h, const MvVector& hot) {
  cursorWidth = w;
  cursorHeight = h;
  // The hot spot is stored in screen fractions: w 0.05 with hot.x 0.5 gives an x offset of 0.025.
  clickOffset.x = w * hot.x;
  clickOffset.y = h * hot.y;
}

MvVector MvCursor::GetClickPoint() {
  MvRenderBase* render = UIRender();
  if (!render) return MvVector(0.0f, 0.0f, 0.0f);
  // Fractions to pixels: an offset of (0.025, 0.025) on a 1280 by 720 device gives (32, 18).
  return MvVector(clickOffset.x * static_cast<float>(render->GetWidth()),
                  clickOffset.y * static_cast<float>(render->GetHeight()), 0.0f);
}

void MvCursor::Centre() {
  MvRenderBase* render = UIRender();
  if (!render) return;
  // The halving is done in integers before the conversion, so a width of 1281 gives 640.
  screenX = static_cast<float>(render->GetWidth() / 2);
  screenY = static_cast<float>(render->GetHeight() / 2);
}

// Only the id is kept, and GetCursorTarget looks it up again on every call.
void MvCursor::SetTarget(MvDemoEntity* const entity) { target = entity ? entity->GetID() : -1; }

MvDemoEntity* MvCursor::GetCursorTarget() const {
  if (target == -1) return nullptr;
  MvObjectMgr* world = MvObjectMgr::Running();
  if (!world) return nullptr;
  MvGameObj* object = world->GetObject(target);
  if (!object->IsValid()) return nullptr;
  return static_cast<MvDemoEntity*>(object->SafeCast(&MvDemoEntity::Type));
}

// ---- MvHUD -----------------------------------------------------------------------

MvHUD::MvHUD() : currentCursor(-1) {}

// The qualified call runs this class's Destroy. If Destroy already ran, the list is empty and no
// cursor is deleted twice.
MvHUD::~MvHUD() { MvHUD::Destroy(); }

void MvHUD::Serialize(MvBin& bin) { MvUIControl::Serialize(bin); }

bool MvHUD::Init() {
  MvUIControl::Init();
  return true;
}

void MvHUD::Step(float dt) {
  // Bounds and null are checked because currentCursor can be -1, or an index into a list that
  // Destroy has emptied.
  if (currentCursor >= 0 && currentCursor < cursors.GetCount() && cursors[currentCursor]) {
    cursors[currentCursor]->Step(dt);
  }
  MvUIControl::Step(dt);
}

void MvHUD::Destroy() {
  for (int i = 0; i < cursors.GetCount(); ++i) {
    MvCursor* cursor = cursors[i];
    if (!cursor) continue;
    // The slot is cleared before the cursor is destroyed and deleted, so the list never holds a
    // freed pointer.
    cursors[i] = nullptr;
    cursor->Destroy();
    delete cursor;
  }
  cursors.RemoveAll();
  MvUIControl::Destroy();
}

void MvHUD::Draw(MvRenderBase* const render) {
  MvUIControl::Draw(render);
  // The cursor is drawn after the tree so that it lies on top, using the device from UIRender
  // rather than the argument.
  DrawCursor(UIRender());
}

int MvHUD::AddCursor(const MvStringT<char>& texture, float hotX, float hotY) {
  return AddCursorOfClass("MvCursor", texture, hotX, hotY);
}

int MvHUD::AddCursorOfClass(const char* cursorClass, const MvStringT<char>& texture, float hotX,
                            float hotY) {
  MvRenderBase* render = UIRender();
  if (!render) return -1;
  MvEffectorMgr* effectors = render->FXMgr();
  MvTextureMgrBase* textures = render->TextureMgr();
  if (!effectors || !textures) return -1;

  // Each cursor gets a new Shader2d effector. Its first pass samples the texture and takes alpha
  // from the diffuse colour. The effector is registered under "Cur" plus the texture name, and the
  // returned index is what the cursor draws with.
  MvEffector* effect = effectors->CreateEffector(MvStringT<char>("Shader2d"));
  if (!effect) return -1;
  if (MvRenderPass* pass = effect->GetPass(0)) {
    pass->texture = static_cast<int32_t>(textures->GetTexture(texture));
    pass->flags = PASS_AlphaFromDiffuse;
  }
  const int fx = effectors->AddEffector(MvStringT<char>("Cur") + texture, effect);

  // Spawned by class name so that a subclass of MvCursor can be used; every cursor is kCursorSize
  // square with the given hot-spot fractions.
  MvCursor* cursor = Engine().Spawn<MvCursor>(cursorClass);
  if (!cursor) return -1;
  cursor->SetCursorDimensions(kCursorSize, kCursorSize, MvVector(hotX, hotY, 0.0f));
  cursor->SetFX(fx);
  return cursors.Add(cursor);
}

MvCursor* MvHUD::GetCursor(int i) {
  // -1 stands for the current cursor; with none set it is still -1 and the result is null.
  if (i == -1) i = currentCursor;
  if (i < 0 || i >= cursors.GetCount()) return nullptr;
  return cursors[i];
}

void MvHUD::SetCursor(int i) {
  if (i < 0 || i >= cursors.GetCount()) return;
  // The old cursor is read before currentCursor changes. Choosing the current index again moves
  // nothing, since dx and dy are both zero.
  MvCursor* old = GetCursor(-1);
  MvCursor* next = cursors[i];
  if (old && next) {
    // The hot spot stays on the same screen point, in whole pixels.
    const MvVector oldHot = old->GetClickPoint();
    const MvVector newHot = next->GetClickPoint();
    // Example: an old hot spot of (16, 16) px and a new one of (32, 8) give dx 16 and dy -8. The
    // new cursor sits 16 pixels left and 8 lower, so its hot spot lands on the old pixel. The int
    // cast cuts fractions toward zero.
    const int dx = static_cast<int>(newHot.x - oldHot.x);
    const int dy = static_cast<int>(newHot.y - oldHot.y);
    next->CursorScreenX() = old->CursorScreenX() - static_cast<float>(dx);
    next->CursorScreenY() = old->CursorScreenY() - static_cast<float>(dy);
  }
  currentCursor = i;
}

void MvHUD::DrawCursor(MvRenderBase* const render) {
  if (MvCursor* cursor = GetCursor(-1)) cursor->Draw(render);
}
