// The game's minimap: a square in the top-right corner of the screen showing
// the explored dungeon around the player, turned with the camera so that the
// direction the camera faces is up. The engine's minimap base owns the
// 128 x 128 dynamic texture and the list of entities to show; this class
// repaints the texture from the dungeon grid on every draw, places the
// entity icons over it and adds a frame in the player's colour, the level
// number, an "explored" mark and a "Level" tooltip.
//
// Everything is drawn only while the running application has a player: the
// region shown and every icon position are taken around the player.
#pragma once

#include "core/MvARGB.h"
#include "core/MvVector.h"
#include "engine/MvClassFactory.h"
#include "engine/MvMiniMap.h"

class MvKRNMiniMap : public MvMiniMap {
  MV_DECLARE_SPAWNABLE(MvKRNMiniMap, MvMiniMap)

  // Zoom 18 cells, minimum zoom 15, no explored mark loaded; then Init.
  MvKRNMiniMap();
  MvKRNMiniMap(const MvKRNMiniMap&) = default;
  MvKRNMiniMap& operator=(const MvKRNMiniMap&) = default;
  ~MvKRNMiniMap() override;

  // The base part only: nothing of the minimap is saved.
  void Serialize(MvBin& bin) override;
  // Empties the actor list, forgets the explored mark and takes the
  // player's HUD colour for the frame (white stays without a player). True.
  bool Init() override;
  // The whole minimap for the camera's facing: map square and icons (with a
  // player), frame, level number (not during the interlude), explored mark
  // and the "Level" tooltip.
  void Draw(MvRenderBase* const render) override;
  // The map square and the icons for a camera direction; nothing without a
  // player or a texture.
  virtual void Draw(MvRenderBase* const render, const MvVector& direction);
  // Zoom by amount x zoom rate cells, within [15, GetMaxCellResolution()].
  void ZoomIn(float amount) override;
  void ZoomOut(float amount) override;
  // The running player can see the map object with this id.
  bool IsActorVisible(int id) override;

  float GetZoom() const { return zoom; }
  float GetMinZoom() const { return minZoom; }
  int GetExploredIcon() const { return exploredIcon; }

  // The frame's colour: white until the first Init with a player.
  static MvARGB margbCellColour;
  // The frame's effector; 0 until the first draw loads it.
  static int miMinimapFrameFX;

protected:
  // Repaints the texture from the grid around the player. Only the texels
  // that the turned square puts inside the frame's round window, and not
  // under the level number, are painted; the others stay empty.
  void RefreshMap() override;
  // The square of world space shown, centred on the player; left as it was
  // without a player.
  void GetActiveRegion(MvVector& min, MvVector& max) const override;
  // The listed entities inside (or within twice their radius of) the
  // square: an entity out of the player's sight is marked to be revealed
  // again, and its icon is drawn, unclipped, when its place lies inside the
  // frame's round window. heading is not used for the icons.
  void DrawActorList(MvRenderBase* const render, float heading) override;
  // A world length as a fraction of the screen width.
  float WorldScaleToRenderScale(float size) override;
  // A world position as a point of the screen (x and y both in widths).
  MvVector WorldPosToRenderPos(MvVector const& position) override;
  // The heading in degrees of a direction on the floor: 0 for +z, 90 for
  // -x, 180 for -z, 270 for +x; 0 for a zero direction.
  float GetCurrentRotation(const MvVector& direction) const;
  // Twice the larger side of the grid, in cells; 0 without a dungeon map.
  float GetMaxCellResolution() const;

  float zoom;
  float minZoom;
  int exploredIcon;
};
