// A fixed object in the dungeon that creatures use by walking up to it;
// staircases and chests derive from it. A widget may require the user to
// carry an item of a named type, which is used when the widget is used; it
// names the cursor shown over it and the text shown when used; it may lie
// flat in the floor; and it may switch to another minimap icon once used.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "engine/MvClassFactory.h"
#include "engine/MvDemoEntity.h"

class MvBin;
class MvCfgFile;
class MvKRNActor;

class MvKRNWidget : public MvDemoEntity {
  MV_DECLARE_SPAWNABLE(MvKRNWidget, MvDemoEntity)

  // Cursor 1, "used the unknown item", not a floor, no requirement, no uses,
  // used icon 0.
  MvKRNWidget();
  ~MvKRNWidget() override;

  // The entity's keys, then "IsFloor", "UseRequires", "UseCursor",
  // "UseText", "MinimapIconUsed".
  void LoadScript(const char* const section, MvCfgFile* file) override;
  // The entity part; from version 264 use text, is floor, use requires,
  // times used; from 266 the used minimap icon (read, but the value of this
  // run's script is kept).
  void Serialize(MvBin& bin) override;

  // ---- Virtual operations added -----------------------------------------------
  // Shows "<user name> <use text>"; with a requirement uses the carried item,
  // counts the use and switches the minimap icon.
  virtual void UsedBy(MvKRNActor* user);
  virtual bool IsFloor();
  // True without a requirement, else when the user carries the item.
  virtual bool CanUse(MvKRNActor* user);

  unsigned int GetUseCursorFX() const { return useCursor; }
  const MvStringT<char>& GetUseText() const { return useText; }
  const MvStringT<char>& GetUseRequires() const { return useRequires; }
  int GetTimesUsed() const { return timesUsed; }
  uint32_t GetUsedMinimapIcon() const { return usedMinimapIcon; }

protected:
  uint32_t useCursor;
  MvStringT<char> useText;
  bool isFloor;
  MvStringT<char> useRequires;
  int32_t timesUsed;
  uint32_t usedMinimapIcon;
};
