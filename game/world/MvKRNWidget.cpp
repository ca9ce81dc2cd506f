#include "game/world/MvKRNWidget.h"

#include <string>
#include <vector>

#include "core/MvBin.h"
#include "core/mvLog.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvScriptDaemon.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvHUD.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNInventory.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNMath.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNWidget, MvDemoEntity)

namespace {
// Archive versions that added the use fields and the used minimap icon.
const int kUseFieldsVersion = 264;
const int kUsedIconVersion = 266;

const char* TextOf(const MvStringT<char>& text) { return text.GetLength() > 0 ? text.c_str() : ""; }

// The use cursors made for widgets, one per display and texture: every
// staircase and chest of every level (and of every load) names the same few
// textures, and a display never lets go of a cursor it made.
struct WidgetCursor {
  const MvHUD* hud;
  std::string texture;
  int index;
  // The cursor at index when it was made: a display whose cursors were
  // destroyed and made again has other ones there.
  const MvCursor* cursor;
  int effect;
};
std::vector<WidgetCursor> gWidgetCursors;

// The index of the display's cursor for texture, made on first use; -1 when
// none can be made.
int WidgetCursorIndex(MvHUD* hud, const MvStringT<char>& texture) {
  const std::string name(TextOf(texture));
  for (WidgetCursor& known : gWidgetCursors) {
    if (known.hud != hud || known.texture != name) continue;
    const MvCursor* cursor = hud->GetCursor(known.index);
    if (cursor && cursor == known.cursor && cursor->GetCursorFX() == known.effect) return known.index;
    // Gone: the stale entry goes and the cursor is made again.
    known = gWidgetCursors.back();
    gWidgetCursors.pop_back();
    break;
  }
  const int index = hud->AddCursor(texture, 0.5f, 0.5f);
  const MvCursor* cursor = index >= 0 ? hud->GetCursor(index) : nullptr;
  if (cursor) gWidgetCursors.push_back(WidgetCursor{hud, name, index, cursor, cursor->GetCursorFX()});
  return index;
}
}  // namespace

MvKRNWidget::MvKRNWidget()
    : useCursor(1), useText("used the unknown item"), isFloor(false), timesUsed(0), usedMinimapIcon(0) {}

MvKRNWidget::~MvKRNWidget() {}

void MvKRNWidget::LoadScript(const char* const section, MvCfgFile* file) {
  MvDemoEntity::LoadScript(section, file);
  MvScriptDaemon* daemon = Engine().Script();
  if (!file || !daemon || !section) return;

  float number = 0.0f;
  if (daemon->LoadProperty(number, section, file, "IsFloor")) isFloor = mvKRNTruncToInt(number) != 0;

  MvStringT<char> value;
  // A type name that does not fit is refused: cut, it could name another type.
  if (daemon->LoadProperty(value, section, file, "UseRequires") && value.GetLength() > 0) {
    if (value.GetLength() > kMaxScriptText) {
      mvLogPrintf("WARNING: UseRequires of %s is longer than %i characters and is ignored", section,
                  static_cast<int>(kMaxScriptText));
    } else {
      useRequires = value;
    }
  }
  if (LoadScriptText(value, section, file, "UseCursor") && value.GetLength() > 0) {
    MvGame* game = krnGame();
    MvHUD* hud = game ? game->GetHUD() : nullptr;
    // A cursor that cannot be made keeps the previous one.
    const int index = hud ? WidgetCursorIndex(hud, value) : -1;
    if (index >= 0) useCursor = static_cast<uint32_t>(index);
  }
  if (LoadScriptText(value, section, file, "UseText") && value.GetLength() > 0) useText = value;
  if (LoadScriptText(value, section, file, "MinimapIconUsed") && value.GetLength() > 0) {
    MvRenderBase* render = Engine().Render();
    MvEffectorMgr* effects = render ? render->FXMgr() : nullptr;
    const int icon = effects ? effects->LoadIcon(value, MvStringT<char>("Map") + value) : 0;
    usedMinimapIcon = icon > 0 ? static_cast<uint32_t>(icon) : 0u;
  } else {
    usedMinimapIcon = minimapIcon;
  }
}

void MvKRNWidget::Serialize(MvBin& bin) {
  MvDemoEntity::Serialize(bin);
  if (bin.GetVersion() < kUseFieldsVersion) return;
  useText.Serialize(bin);
  bin << isFloor;
  useRequires.Serialize(bin);
  bin << timesUsed;
  if (bin.GetVersion() < kUsedIconVersion) return;
  // The icon is an effector id of the run that saved: it is read to keep
  // the format, and this run's value (from the script) is kept.
  uint32_t icon = usedMinimapIcon;
  bin << icon;
}

void MvKRNWidget::UsedBy(MvKRNActor* user) {
  MvApplication* app = krnApp();
  if (!app || !user) return;
  app->DisplayMsgf("%s %s", user->GetName(), TextOf(useText));
  if (useRequires.GetLength() == 0) return;
  MvKRNInventory& inventory = user->Inventory();
  const int slot = inventory.ContainsItemOfType(useRequires);
  // A user without the item (callers test CanUse first) uses nothing.
  if (slot != -1) inventory.UseItem(slot);
  timesUsed += 1;
  minimapIcon = usedMinimapIcon;
}

bool MvKRNWidget::IsFloor() { return isFloor; }

bool MvKRNWidget::CanUse(MvKRNActor* user) {
  if (useRequires.GetLength() == 0) return true;
  return user && user->Inventory().ContainsItemOfType(useRequires) != -1;
}
