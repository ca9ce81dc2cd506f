// The player's heads-up display: the HUD class the player names, one per
// player, owned by the player (its HUD owner, kept as an object id and
// looked up on every use). It keeps the player's message list, the ten
// quick-slot bindings, the level-up effect timer and the timers of the
// low-health and low-oil alarms; it makes the twenty inventory cells
// (children of the control "ingame_playerhud") and binds them to inventory
// slots as items come and go; and on top of the control tree it draws the
// player cell with the health gauge and experience pie, the stats bar, the
// cell overlays, the messages and the lantern cell with the oil gauge.
//
// The player adds the display to the user-interface manager and steps it
// with itself; the playing state draws it every frame (DrawPlayerHUD).
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "engine/MvAudio.h"
#include "engine/MvClassFactory.h"
#include "game/frontend/MvKRNHUD.h"
#include "game/frontend/MvKRNPlayerMsg.h"

class MvKRNInvItemCtrl;
class MvKRNPlayer;
class MvKRNWeapon;

class MvKRNPlayerHUD : public MvKRNHUD {
  MV_DECLARE_SPAWNABLE(MvKRNPlayerHUD, MvKRNHUD)

  // Seconds of the level-up effect; also the display time of the level-up,
  // rank-drain and out-of-ammunition messages.
  static constexpr float cfLevelUpEffectDurationSECs = 5.0f;
  // Number of quick slots, bound to the digit keys 0 to 9.
  static constexpr int kNumQuickSlots = 10;
  // Cells of the inventory view: two rows of ten.
  static constexpr int kNumInvCells = 20;

  // Layout of the inventory panel (screen fractions) and its cells.
  static float mfInvPanelX;
  static float mfInvPanelY;
  static float mfInvPanelWidth;
  static float mfInvPanelHeight;
  static float mfInvSlotsWide;
  static float mfInvSlotsHigh;
  // The quick-slot bar.
  static float mfQuickSlotsPanelX;
  static float mfQuickSlotsPanelY;
  static float mfQuickSlotsPanelWidth;
  // The player cell (bottom left) and lantern cell (bottom right). The top
  // edge is recomputed as 1 - aspect x cfPlayerCellSizeY before every use.
  static float cfPlayerCellX;
  static float cfPlayerCellY;
  static float cfPlayerCellSizeX;
  static float cfPlayerCellSizeY;
  static float cfLanternCellX;
  // Icons loaded on first use; 0 = not loaded.
  static int miDefIconFX, miFistIconFX, miHealthIconFX, miLanternCellFX, miOilIconFX, miPlayerCellFX;
  static int miRankIconFX, miSpdIconFX, miStatsBarFX, miStatsCellFX, miStrIconFX, miToHitIconFX;
  // The alarm sounds, created on first use when an audio device exists.
  static MvAudioID miLowHealthSFX;
  static MvAudioID miLowOilSFX;

  // No messages, no quick slots, no level-up effect; alarm timers -2.
  MvKRNPlayerHUD();
  ~MvKRNPlayerHUD() override;

  // The MvKRNHUD part, then the quick-slot bindings.
  void Serialize(MvBin& bin) override;
  // The HUD part; the twenty inventory cells (showing no slot) in
  // "ingame_playerhud"; empties the messages and the image series, stops
  // the level-up effect and makes sure the ten quick slots exist. True.
  bool Init() override;
  // Ages the messages and frees those that ran out, runs the level-up
  // timer down, advances the alarm timers while oil or health is low (only
  // for a player owner), then steps the HUD part.
  void Step(float dt) override;
  // Empties the messages, then destroys the HUD part (the cells with it).
  void Destroy() override;
  // Nothing while the display is hidden; else the control tree, then, for
  // a valid player owner: weapon panel, stats and player cell, the
  // overlays of the shown cells (none while "ingame_playerhud" is hidden),
  // messages, with a lantern the lantern cell, and the quick-slot bar.
  void Draw(MvRenderBase* const render) override;

  // Shows the message. A timed message whose non-empty text equals one
  // still counting down is dropped, as is a timeless one whose text equals
  // a held one; otherwise it takes the first free entry, or is appended.
  void AddMessage(MvKRNPlayerMsg message);
  // Frees every entry with the same non-empty text.
  void RemoveMessage(MvKRNPlayerMsg message);
  // Starts the level-up effect: its timer becomes
  // cfLevelUpEffectDurationSECs.
  void DoLevelUp();
  // An inventory slot received its first item, or was loaded: the first
  // cell that shows no slot shows it. Nothing when every cell is taken.
  void NewItemInInvSlot(int slot);
  // An inventory slot lost its last item, or was loaded empty: the first
  // cell showing it shows no slot again.
  void LostItemInInvSlot(int slot);
  // The item type name bound to quick slot 0 to 9 (empty when nothing is
  // bound); "Unknown" for another index.
  MvStringT<char> GetQuickSlot(int index) const;
  // Binds an item type name to quick slot 0 to 9; other indexes are ignored.
  void SetQuickSlot(int index, const MvStringT<char>& typeName);
  // As SetQuickSlot, after unbinding the type from every other slot.
  void AssignQuickSlot(int index, const MvStringT<char>& typeName);
  // Uses the item bound to quick slot 0 to 9 as a click on the first
  // inventory cell holding that type would, at most once every quarter
  // second; the rotating camera controller calls it for every digit key
  // held. Virtual so that the controller's tests can record the calls.
  virtual void UseQuickSlot(int index);

  // The message list in display order; freed entries stay and are reused.
  const TDArray<MvKRNPlayerMsg>& GetMessages() const { return mMessages; }
  // The inventory cell i (0 to 19, row by row) of "ingame_playerhud"; null
  // when there is none.
  MvKRNInvItemCtrl* GetInvCell(int i);
  // The inventory slot that cell i shows; -1 for none and for a cell that
  // does not exist.
  int GetInvCellSlot(int cell);
  float GetLevelUpTimer() const { return mfLevelUpTimer; }
  float GetLowHealthTimer() const { return mfLowHealthTimer; }
  float GetLowOilTimer() const { return mfLowOilTimer; }

  // The running player's display, when it is one of these; null otherwise.
  static MvKRNPlayerHUD* OfRunningPlayer();
  // Draws the running player's display while it is active; the playing
  // state calls it every frame (the player steps its own display).
  static void DrawPlayerHUD(MvRenderBase* const render);
  // Releases the alarm sounds while the audio device still exists.
  static void ReleaseSounds();

protected:
  // Clears every entry's text, then drops all entries and their storage.
  void EmptyMessages();
  // Frees entry index for reuse: timeless, not held, no icons, no result.
  void RemoveMessage(int index);
  // Makes the twenty cells in "ingame_playerhud".
  void CreateInvItemControls();
  // Health below a third of the maximum or below 5 (a maximum of 0 or less
  // counts as low); false without an actor owner.
  bool IsHealthLow();
  // The owner when it is a valid player of the running map; null otherwise.
  MvKRNPlayer* GetOwnerPlayer();
  // "ingame_playerhud", searched in the whole tree; null when missing.
  MvUIControl* CellsControl();

  void DrawMessages(MvRenderBase* const render);
  void DrawCellOverlays(MvRenderBase* const render, MvKRNPlayer* player);
  // Gauges and stats (MvKRNPlayerHUDGauges.cpp).
  void DrawPlayerInfo(MvRenderBase* const render, MvKRNPlayer* player);
  void DrawPlayerCell(MvRenderBase* const render, MvKRNPlayer* player);
  void DrawXPChart(MvRenderBase* const render, MvKRNPlayer* player);
  void DrawHealthGauge(MvRenderBase* const render, MvKRNPlayer* player);
  void DrawLanternCell(MvRenderBase* const render, MvKRNPlayer* player);
  void DrawLanternGauge(MvRenderBase* const render, MvKRNPlayer* player);
  void DrawLanternFlames(MvRenderBase* const render, MvKRNPlayer* player);
  // Weapon panel and quick-slot bar (MvKRNPlayerHUDWeapon.cpp).
  void DrawEquippedWeaponInfo(MvRenderBase* const render, MvKRNPlayer* player);
  void DrawWeaponSpecialSymbols(MvRenderBase* const render, MvKRNWeapon* weapon, float x, float y, float cx, float cy);
  void DrawQuickSlots(MvRenderBase* const render);

  int32_t miDiffModeFX;
  int32_t miDiffModeSkullsFX;
  TDArray<MvKRNPlayerMsg> mMessages;
  TDArray<int> mXPPieFX;
  TDArray<int> mHealthGaugeFX;
  TDArray<int> mLampFX;
  float mfLevelUpTimer;
  TDArray<MvStringT<char>> mQuickSlots;
  float mfQuickSlotTimer;
  float mfLowHealthTimer;
  float mfLowOilTimer;
};
