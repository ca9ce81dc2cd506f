// The visible, configurable world object: everything that stands in a
// dungeon and can be seen, touched, shown on the minimap or hovered with the
// cursor derives from MvDemoEntity. Its settings come from its type's
// section of an object configuration file, read in LoadScript.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "core/MvVector.h"
#include "engine/MvAudio.h"
#include "engine/MvGameObj.h"
#include "engine/render/MvBillboard.h"

class MvBin;
class MvCfgFile;
class MvRenderBase;

// Collision bits of a scripted entity and of the map's point checks.
enum eCollideFlags {
  eCollideOther = 1,     // collides with other entities
  eCollideWorld = 2,     // collides with the world
  eCollideScripted = 4,  // read from a script; the map's point check treats it as both
};

class MvDemoEntity : public MvGameObj {
  MV_DECLARE_SPAWNABLE(MvDemoEntity, MvGameObj)

  // A default portrait, draw scale (64, 64, 0), no icons, shown on the
  // minimap and not revealed, minimap scale 8, no sounds, no tooltip,
  // visible, collide flags 0.
  MvDemoEntity();
  ~MvDemoEntity() override;

  // Removes a revealed entity from the game's minimap, then the
  // game-object part. Safe to repeat.
  void Destroy() override;
  // The portrait when visible, the minimap listing when shown on it, then
  // the game-object part.
  void Draw(MvRenderBase* const render) override;
  // With the map's "Collision" toggle on and the player near, the entity's
  // collision cylinder.
  void DebugDraw(MvRenderBase* const render) override;
  // The game-object part, then draw scale, collide flags, a reserved word,
  // the two minimap flags and the minimap scale.
  void Serialize(MvBin& bin) override;

  // Names the entity after the section, then reads its keys (with "Type"
  // inheritance) when both the file and the engine's script daemon exist.
  // Text values are cut to 63 characters.
  virtual void LoadScript(const char* const section, MvCfgFile* file);
  // Do nothing here; the player shows messages.
  virtual void DisplayMsg(const char* text);
  virtual void DisplayMsgf(const char* format, ...);
  virtual MvStringT<char> GetTooltip();

  // Plays the reveal sounds: the reveal-all sound every time, the
  // reveal-first sound only the first time, and marks the entity revealed.
  void MiniMapReveal();
  // The horizontal distance between the two locations is below the sum of
  // both widths; false for null.
  bool IsTouching(MvDemoEntity* other);
  // Makes the HUD icon effector "HUDICON_" + name from the texture; an
  // empty texture name changes nothing.
  void SetHUDEffector(const MvStringT<char>& texture);

  MvBillboard& Portrait() { return portrait; }
  const MvBillboard& GetPortrait() const { return portrait; }
  void SetPortrait(const MvBillboard& billboard) { portrait = billboard; }
  MvVector GetDrawScale() const { return drawScale; }
  void SetDrawScale(const MvVector& scale) { drawScale = scale; }
  uint32_t GetHUDEffector() const { return hudEffector; }
  uint32_t GetMinimapIcon() const { return minimapIcon; }
  bool GetShowsOnMiniMap() const { return showsOnMiniMap; }
  bool GetRevealed() const { return revealed; }
  // The minimap scale times the width.
  float GetMiniMapScale() const { return miniMapScale * drawScale.x; }
  void SetTooltip(const MvStringT<char>& tip) { tooltip = tip; }
  bool GetVisible() const { return visible; }
  void SetVisible(bool show) { visible = show; }
  uint32_t GetCollideFlags() const { return collideFlags; }

protected:
  // Longest text a string key keeps.
  enum { kMaxScriptText = 63 };

  // A string key of the section, cut to kMaxScriptText characters; false
  // when missing.
  static bool LoadScriptText(MvStringT<char>& value, const char* section, MvCfgFile* file, const char* key);
  // Creates a sound handle from a sound file name when an audio device
  // exists.
  static void CreateSound(const MvStringT<char>& name, MvAudioID& handle);

  MvBillboard portrait;
  MvVector drawScale;
  uint32_t hudEffector;
  uint32_t minimapIcon;
  bool showsOnMiniMap;
  bool revealed;
  float miniMapScale;
  MvAudioID revealFirstSound;
  MvAudioID revealAllSound;
  MvStringT<char> tooltip;
  bool visible;
  uint32_t collideFlags;
};
