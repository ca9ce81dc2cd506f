#include "game/frontend/MvKRNMiniMap.h"

#include <cmath>

#include "containers/mvValue.h"
#include "engine/MvActor.h"
#include "engine/MvApplication.h"
#include "engine/MvDemoEntity.h"
#include "engine/MvEngine.h"
#include "engine/MvFrustum.h"
#include "engine/MvMap.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvRenderBase.h"
#include "engine/render/MvTextureBase.h"
#include "engine/ui/MvHUD.h"
#include "game/frontend/MvKRNCursor.h"
#include "game/world/MvKRNMap.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNMiniMap, MvMiniMap)

MvARGB MvKRNMiniMap::margbCellColour(255, 255, 255, 255);
int MvKRNMiniMap::miMinimapFrameFX = 0;

namespace {

const float kDepth = 0.001f;
const float kUVMin = 0.001f;
const float kUVMax = 0.999f;
const float kTwoPi = 6.2831855f;

// The square: 0.2 screen widths at x 0.8, centred on (0.9, 0.1 widths).
const float kSquareX = 0.8f;
const float kSquareSide = 0.2f;
const float kCentreX = 0.9f;
const float kCentreY = 0.1f;

// The tiles and icons show through the frame's round window only: within
// 0.41 of the frame's side of its centre, inside the gold ring (screen
// widths).
const float kWindowRadius = 0.41f * kSquareSide;
// The level number's place in the window's top right corner (screen
// fractions); the "Level" tooltip answers the cursor there. No tile is
// painted under it.
const float kNumberLeft = 0.92f;
const float kNumberRight = 0.96f;
const float kNumberTop = 0.02f;
const float kNumberBottom = 0.06f;

const MvARGB kWhite(255, 255, 255, 255);

MvApplication* RunningApp() { return EngineAlive() ? Engine().App() : nullptr; }

MvKRNMap* RunningDungeon() {
  MvApplication* app = RunningApp();
  MvMap* map = app ? app->Map() : nullptr;
  return map ? static_cast<MvKRNMap*>(map->SafeCast(&MvKRNMap::Type)) : nullptr;
}

MvActor* RunningPlayer() {
  MvApplication* app = RunningApp();
  return app ? app->GetPlayer() : nullptr;
}

// The camera's forward axis flattened onto the floor.
MvVector CameraFacing() {
  MvApplication* app = RunningApp();
  if (!app) return MvVector(0.0f, 0.0f, 1.0f);
  MvVector facing = app->Camera().GetCoords().zAxis;
  facing.y = 0.0f;
  facing.Normalise();
  return facing;
}

float Aspect(MvRenderBase* render) { return render ? render->GetAspectRatio() : 1.0f; }

}  // namespace

MvKRNMiniMap::MvKRNMiniMap() : zoom(18.0f), minZoom(15.0f), exploredIcon(0) { MvKRNMiniMap::Init(); }

MvKRNMiniMap::~MvKRNMiniMap() { MvMiniMap::Destroy(); }

void MvKRNMiniMap::Serialize(MvBin& bin) { MvMiniMap::Serialize(bin); }

bool MvKRNMiniMap::Init() {
  MvMiniMap::Init();
  exploredIcon = 0;
  // Without a player the frame keeps its colour.
  if (MvActor* player = RunningPlayer()) margbCellColour = player->getHUDColour();
  return true;
}

void MvKRNMiniMap::Draw(MvRenderBase* const render) {
  if (!render) return;
  // The map square and the icons need the player at their centre.
  if (RunningPlayer()) Draw(render, CameraFacing());

  MvEffectorMgr* effectors = render->FXMgr();
  if (miMinimapFrameFX == 0 && effectors) {
    miMinimapFrameFX =
        effectors->LoadIcon(MvStringT<char>("Textures\\ui\\hud\\mapcell.tga"), MvStringT<char>("ShaderMapCell"));
  }
  const float aspect = Aspect(render);
  render->DrawSprite(kSquareX, -0.001f, kSquareSide, kSquareSide * aspect, static_cast<uint32_t>(miMinimapFrameFX),
                     kDepth, margbCellColour, 0.0f, kUVMin, kUVMin, kUVMax, kUVMax);

  MvApplication* app = RunningApp();
  MvKRNMap* dungeon = RunningDungeon();
  MvFontMgr* fonts = render->FontMgr();
  if (dungeon && !(app && app->IsInState(MvStringT<char>("MvKRNGameStateInterlude")))) {
    if (fonts) fonts->SizeUp(3);
    render->DrawTextf(0.94f, 0.024f, kWhite, FFF_Centre, "%i", static_cast<int>(dungeon->GetLevel()));
    if (fonts) fonts->SizeDown(3);
  }

  if (dungeon && dungeon->GetExplored()) {
    if (exploredIcon == 0 && effectors) {
      exploredIcon =
          effectors->LoadIcon(MvStringT<char>("Textures\\ui\\hud\\explored.tga"), MvStringT<char>("MapExplored"));
    }
    render->DrawSprite(0.96f, 0.054f, 0.035f, 0.035f * aspect, static_cast<uint32_t>(exploredIcon), kDepth, kWhite,
                       0.0f, kUVMin, kUVMin, kUVMax, kUVMax);
  }

  // The tooltip over the level number; none under a modal control.
  float cx = 0.0f;
  float cy = 0.0f;
  MvCursor* cursor = KRNHoverCursor();
  if (cursor && render->GetWidth() > 0 && render->GetHeight() > 0) {
    cx = cursor->CursorScreenX() / static_cast<float>(render->GetWidth());
    cy = cursor->CursorScreenY() / static_cast<float>(render->GetHeight());
  }
  if (fonts) fonts->SizeUp(2);
  if (cursor && cx > kNumberLeft && cx < kNumberRight && cy > kNumberTop && cy < kNumberBottom) {
    render->DrawText(cx + cursor->GetCursorWidth(), cy + cursor->GetCursorHeight(), kWhite, FFF_Right, "Level");
  }
  if (fonts) fonts->SizeDown(2);
}

void MvKRNMiniMap::Draw(MvRenderBase* const render, const MvVector& direction) {
  if (!render || !RunningPlayer()) return;
  MvTextureMgrBase* textures = render->TextureMgr();
  int cacheIndex = -1;
  if (textures && dynamicTexture >= 0) textures->GetDynamic(static_cast<uint32_t>(dynamicTexture), cacheIndex);
  // Never made, or lost with the device: made (again) here.
  if (cacheIndex == -1) CreateSurface(render);

  RefreshMap();
  const float heading = GetCurrentRotation(direction);
  render->DrawSprite(kSquareX, 0.0f, kSquareSide, kSquareSide * Aspect(render), static_cast<uint32_t>(effector), kDepth,
                     kWhite, heading, kUVMin, kUVMin, kUVMax, kUVMax);
  DrawActorList(render, heading);
}

void MvKRNMiniMap::ZoomIn(float amount) {
  if (!RunningDungeon()) return;
  zoom = mvMin(GetMaxCellResolution(), mvMax(minZoom, zoom - amount * zoomRate));
}

void MvKRNMiniMap::ZoomOut(float amount) {
  if (!RunningDungeon()) return;
  zoom = mvMax(minZoom, mvMin(GetMaxCellResolution(), zoom + amount * zoomRate));
}

bool MvKRNMiniMap::IsActorVisible(int id) {
  MvActor* player = RunningPlayer();
  MvApplication* app = RunningApp();
  MvMap* map = app ? app->Map() : nullptr;
  if (!player || !map) return false;
  MvGameObj* object = map->GetObject(id);
  MvDemoEntity* entity =
      object && object->IsValid() ? static_cast<MvDemoEntity*>(object->SafeCast(&MvDemoEntity::Type)) : nullptr;
  return entity && player->CanSee(entity);
}

void MvKRNMiniMap::RefreshMap() {
  MvRenderBase* render = EngineAlive() ? Engine().Render() : nullptr;
  MvTextureMgrBase* textures = render ? render->TextureMgr() : nullptr;
  MvKRNMap* dungeon = RunningDungeon();
  if (dynamicTexture == -1 || !textures || !dungeon || !RunningPlayer()) return;
  MvTextureBase* texture = textures->GetDynamic(static_cast<uint32_t>(dynamicTexture));
  if (!texture || !texture->Access(0)) return;

  const int size = static_cast<int>(surfaceSize);
  // Clipped to the texture the device really made.
  const int columns = mvMin(size, static_cast<int>(texture->GetWidth()));
  const int rows = mvMin(size, static_cast<int>(texture->GetHeight()));

  MvVector min;
  MvVector max;
  GetActiveRegion(min, max);
  const float step = (max.x - min.x) / surfaceSize;

  const MvARGB seenVisible(210, 255, 255, 255);
  const MvARGB seen(128, 255, 255, 255);
  const MvARGB empty(0, 0, 0, 0);

  // Where a texel lands on the screen: the square turns about its centre by
  // the heading, as its sprite does, so the texture's column and row
  // directions are turned the same way (offsets in screen widths).
  MvVector across(1.0f, 0.0f, 0.0f);
  MvVector down(0.0f, 1.0f, 0.0f);
  const double turn = GetCurrentRotation(CameraFacing()) / 360.0 * kTwoPi;
  across.AxisAngleRotation(MvVector(0.0f, 0.0f, 1.0f), turn);
  down.AxisAngleRotation(MvVector(0.0f, 0.0f, 1.0f), turn);
  const float texelSide = kSquareSide / surfaceSize;
  const float aspect = Aspect(render);
  // Only texels inside the frame's window and off the level number are
  // painted: the corners of the turned square would show past the frame.
  auto inWindow = [&](int column, int row) {
    const float u = (static_cast<float>(column) + 0.5f) * texelSide - kSquareSide / 2.0f;
    const float v = (static_cast<float>(row) + 0.5f) * texelSide - kSquareSide / 2.0f;
    const float x = u * across.x + v * down.x;
    const float y = u * across.y + v * down.y;
    if (x * x + y * y > kWindowRadius * kWindowRadius) return false;
    const float screenX = kCentreX + x;
    const float screenY = (kCentreY + y) * aspect;
    return !(screenX > kNumberLeft && screenX < kNumberRight && screenY > kNumberTop && screenY < kNumberBottom);
  };

  MvKRNCell* previousProbe = nullptr;
  MvKRNCell* previousCell = nullptr;
  for (int i = 0; i < size; ++i) {
    const float x = min.x + static_cast<float>(i) * step;
    const MvVector probeAt(x, 0.0f, 0.0f);
    MvKRNCell* probe = dungeon->GetCell(&probeAt);
    if (probe != previousProbe && previousProbe != nullptr) {
      // Crossing into the next column of cells: one empty texel column.
      for (int j = 0; j < size; ++j) {
        if (i < columns && size - 1 - j < rows) texture->SetTexel(i, size - 1 - j, empty);
      }
    } else {
      for (int j = 0; j < size; ++j) {
        const MvVector at(x, 0.0f, min.z + static_cast<float>(j) * step);
        MvKRNCell* cell = dungeon->GetCell(&at);
        MvARGB colour = empty;
        if (cell && cell->IsOccupied() && cell->IsExplored() && (cell == previousCell || previousCell == nullptr) &&
            inWindow(i, size - 1 - j)) {
          colour = cell->IsVisible() ? seenVisible : seen;
        }
        if (i < columns && size - 1 - j < rows) texture->SetTexel(i, size - 1 - j, colour);
        previousCell = cell;
      }
    }
    previousProbe = probe;
  }
  texture->Update(0);
}

void MvKRNMiniMap::GetActiveRegion(MvVector& min, MvVector& max) const {
  MvActor* player = RunningPlayer();
  MvKRNMap* dungeon = RunningDungeon();
  if (!player || !dungeon) return;
  const float half = dungeon->GridScale() * zoom / 2.0f;
  const MvVector at = player->Location();
  min = at - MvVector(half, 0.0f, half);
  max = at + MvVector(half, 0.0f, half);
}

void MvKRNMiniMap::DrawActorList(MvRenderBase* const render, float) {
  MvApplication* app = RunningApp();
  MvMap* map = app ? app->Map() : nullptr;
  if (!render || !map || !RunningPlayer()) return;
  MvVector min;
  MvVector max;
  GetActiveRegion(min, max);
  const MvRect region(min.x, min.z, max.x, max.z);

  // 0 fully zoomed in, 1 fully zoomed out: icons grow up to three times.
  const float span = GetMaxCellResolution() - minZoom;
  const float t = span > 0.0f ? mvClamp((zoom - minZoom) / span, 0.0f, 1.0f) : 0.0f;
  const float aspect = Aspect(render);

  for (int i = 0; i < actors.GetCount(); ++i) {
    const ActorRecord record = actors[i];
    if (record.id == -1) continue;
    MvGameObj* object = map->GetObject(record.id);
    MvDemoEntity* entity =
        object && object->IsValid() ? static_cast<MvDemoEntity*>(object->SafeCast(&MvDemoEntity::Type)) : nullptr;
    if (!entity) continue;
    const MvVector location = entity->Location();
    // The region lies on the floor: the point's second coordinate is z.
    if (!region.IntersectsCircle(MvVector(location.x, location.z, 0.0f), entity->GetDrawScale().x)) continue;
    const MvVector p = WorldPosToRenderPos(location);
    // An icon is not clipped, but one whose place lies outside the frame's
    // round window (the turned square's corners, the edges of the region)
    // would stand on the frame or beside it: it is not drawn.
    const float dx = p.x - kCentreX;
    const float dy = p.y - kCentreY;
    if (dx * dx + dy * dy <= kWindowRadius * kWindowRadius) {
      const float size = WorldScaleToRenderScale(entity->GetMiniMapScale() * (1.0f + 2.0f * t));
      render->DrawSprite(p.x - size / 2.0f, (p.y - size / 2.0f) * aspect, size, size * aspect, record.icon, kDepth,
                         kWhite, 0.0f, kUVMin, kUVMin, kUVMax, kUVMax);
    }
    if (entity->GetShowsOnMiniMap() && !IsActorVisible(record.id)) actors[i].state = kListed;
  }
}

float MvKRNMiniMap::WorldScaleToRenderScale(float size) {
  MvKRNMap* dungeon = RunningDungeon();
  const float scale = dungeon ? dungeon->GridScale() : 128.0f;
  if (size == 0.0f || scale * zoom == 0.0f) return 0.0f;
  return kSquareSide / (scale * zoom / size);
}

MvVector MvKRNMiniMap::WorldPosToRenderPos(MvVector const& position) {
  MvActor* player = RunningPlayer();
  if (!player) return MvVector(kCentreX, kCentreY, 0.0f);
  const MvVector d = position - player->Location();
  MvVector min;
  MvVector max;
  GetActiveRegion(min, max);
  const float halfX = (max.x - min.x) / 2.0f;
  const float halfZ = (max.z - min.z) / 2.0f;
  MvVector n(halfX != 0.0f ? d.x / halfX : 0.0f, halfZ != 0.0f ? -d.z / halfZ : 0.0f, 0.0f);
  const float heading = GetCurrentRotation(CameraFacing());
  n.AxisAngleRotation(MvVector(0.0f, 0.0f, 1.0f), static_cast<double>(heading / 360.0f * kTwoPi));
  return MvVector(kCentreX + 0.1f * n.x, kCentreY + 0.1f * n.y, n.z);
}

float MvKRNMiniMap::GetCurrentRotation(const MvVector& direction) const {
  const float length = direction.Size();
  if (!(length > 0.0f)) return 0.0f;
  // Clamped: rounding may put the cosine just outside [-1, 1].
  const float cosine = mvClamp(direction.z / length, -1.0f, 1.0f);
  const float angle = static_cast<float>(std::acos(static_cast<double>(cosine))) / kTwoPi * 360.0f;
  return direction.x > 0.0f ? 360.0f - angle : angle;
}

float MvKRNMiniMap::GetMaxCellResolution() const {
  MvKRNMap* dungeon = RunningDungeon();
  if (!dungeon) return 0.0f;
  return static_cast<float>(mvMax(2 * dungeon->GridWidth(), 2 * dungeon->GridHeight()));
}
