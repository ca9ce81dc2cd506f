// The player display's condition gauges: the player cell with the health
// gauge, health number and experience pie, the stats bar, and the lantern
// cell with the oil gauge, oil number and flames; with the low-health and
// low-oil warnings (a held message and an alarm sound).
#include <cstdio>

#include "core/mvRuntime.h"
#include "engine/MvActor.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIEngineAccess.h"
#include "game/frontend/MvKRNAudio.h"
#include "game/frontend/MvKRNCursor.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/world/MvKRNMath.h"
#include "game/world/MvKRNPlayer.h"

namespace {

const float kHudDepth = 0.001f;
// Texture coordinates run from 0.001 to 0.999 rather than 0 to 1; Sprite swaps the horizontal pair
// of them to mirror an image.
const float kUVMin = 0.001f;
const float kUVMax = 0.999f;
const MvARGB kWhite(255, 255, 255, 255);
// White at half alpha; the two flame layers are drawn with it, one over the other.
const MvARGB kFlame(128, 255, 255, 255);
const MvARGB kGreen(255, 0, 255, 0);
const MvARGB kRed(255, 255, 0, 0);
// At this rank the rank line shows only the title, and the experience pie stays empty unless the
// level-up effect runs.
const int kTopRank = 20;
// The rank line of a player at the top rank.
const char* const kTopRankTitle = "Brannock";
const char* const kLowHealthText = "!!! LOW HEALTH WARNING !!!";
const char* const kLowOilText = "!!! LOW OIL WARNING !!!";
// The alarm repeats while its condition is this many seconds old or less.
const float kAlarmSeconds = 10.0f;

// An icon id of 0 or less (not loaded, or failed) draws nothing. With mirrored set, u runs from
// 0.999 to 0.001, so the image is flipped left to right; only the oil gauge uses this.
void Sprite(MvRenderBase* render, float x, float y, float w, float h, int fx, const MvARGB& colour,
            bool mirrored = false) {
  if (fx <= 0) return;
  render->DrawSprite(x, y, w, h, static_cast<uint32_t>(fx), kHudDepth, colour, 0.0f, mirrored ? kUVMax : kUVMin,
                     kUVMin, mirrored ? kUVMin : kUVMax, kUVMax);
}

// Gives 0 when the renderer has no effect manager; Sprite skips 0, and LoadIfNeeded tries again on
// the next call.
int Icon(MvRenderBase* render, const char* texture, const char* effect) {
  MvEffectorMgr* effectors = render->FXMgr();
  return effectors ? effectors->LoadIcon(MvStringT<char>(texture), MvStringT<char>(effect)) : 0;
}

// Tries again on every call while the id is still 0.
void LoadIfNeeded(MvRenderBase* render, int& fx, const char* texture, const char* effect) {
  if (fx == 0) fx = Icon(render, texture, effect);
}

// Loads a numbered image series (1 to count) into an empty array.
void LoadSeries(MvRenderBase* render, TDArray<int>& series, int count, const char* textureFormat,
                const char* effectFormat) {
  // A series loads only once: ids of images that failed to load stay 0 in the array, and they are
  // not tried again because the count is already above 0. For example, i = 3 with "xppie%02d.tga"
  // gives "xppie03.tga".
  if (series.GetCount() > 0) return;
  for (int i = 1; i <= count; ++i) {
    char texture[128];
    char effect[64];
    std::snprintf(texture, sizeof(texture), textureFormat, i);
    std::snprintf(effect, sizeof(effect), effectFormat, i);
    series.Add(Icon(render, texture, effect));
  }
}

// Image n (1-based) of a series, 0 outside it.
int SeriesImage(const TDArray<int>& series, int n) {
  // n = 0 or past the end gives 0, which Sprite skips.
  return n >= 1 && n <= series.GetCount() ? series[n - 1] : 0;
}

// The cursor point as fractions of the screen and the cursor's size;
// all 0 without a cursor.
struct CursorPoint {
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

// Divides the pixel position by the render size so that it can be compared with the 0 to 1 layout.
// A zero size returns the all-zero point, whose x fails every tooltip test below because each
// region starts above 0.
CursorPoint CursorOf(MvRenderBase* render) {
  CursorPoint point;
  // No caption under a modal control.
  MvCursor* cursor = KRNHoverCursor();
  if (!cursor || render->GetWidth() == 0 || render->GetHeight() == 0) return point;
  point.x = cursor->CursorScreenX() / static_cast<float>(render->GetWidth());
  point.y = cursor->CursorScreenY() / static_cast<float>(render->GetHeight());
  point.w = cursor->GetCursorWidth();
  point.h = cursor->GetCursorHeight();
  return point;
}

// Timeless and held: AddMessage drops a timeless copy whose text matches a held one, so calling it
// every frame keeps a single warning, and RemoveMessage clears it by text.
MvKRNPlayerMsg Warning(const char* text) {
  MvKRNPlayerMsg message;
  message.time = -1.0f;
  message.held = true;
  message.colour = MvARGB(200, 255, 0, 0);
  message.text = text;
  return message;
}

// Plays the alarm when it is not already playing and its condition is
// young (0 < timer < 10 s); nothing without an audio device.
void SoundAlarm(MvAudioID& alarm, float timer) {
  // Returns while the sound is not created yet. It never restarts a playing alarm. It is silent
  // while the timer is 0 or less or 10 s or more, so an alarm repeats only during the first ten
  // seconds of the condition.
  MvAudioMgrBase* audio = KRNAudio();
  if (!audio || !alarm.Ready()) return;
  MvSoundFX* sound = audio->GetAudio(alarm);
  if (sound && sound->IsPlaying()) return;
  if (timer > 0.0f && timer < kAlarmSeconds) KRNPlayAudio2D(alarm);
}

// The lantern's step 0 to 4 between the weakest and strongest power.
int LanternStep(float level) {
  // The power range is split into five equal steps. With a minimum of 0 and a maximum of 10, each
  // step is 2, so a level of 7 gives 3.5, truncated to 3. The clamp keeps full power (which gives
  // 5) at 4.
  const float step = (MvKRNPlayer::cfMaxLanternPower - MvKRNPlayer::cfMinLanternPower) / 5.0f;
  const int l = mvKRNTruncToInt((level - MvKRNPlayer::cfMinLanternPower) / step);
  return l < 0 ? 0 : (l > 4 ? 4 : l);
}

// Sizes the font up for a block of text and back down at its end.
class TextSize {
public:
  // The destructor sizes the font back down at scope end, whichever way the function leaves.
  // Copying is deleted so that SizeDown runs once for each SizeUp.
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

}  // namespace

// The cell top is set first because DrawPlayerCell and the health tooltip test read it. With an
// aspect of 1.5 and a cell height of 0.2, the top is 0.7.
void MvKRNPlayerHUD::DrawPlayerInfo(MvRenderBase* const render, MvKRNPlayer* player) {
  cfPlayerCellY = 1.0f - render->GetAspectRatio() * cfPlayerCellSizeY;
  DrawPlayerCell(render, player);
  // The stats icons load together, keyed on the bar: if the bar fails, all of them reload next
  // frame; if only the others fail, they stay 0 and are skipped.
  if (miStatsBarFX == 0) {
    miStatsBarFX = Icon(render, "Textures\\ui\\hud\\statbar.tga", "ShaderStatBar");
    miStrIconFX = Icon(render, "Textures\\ui\\hud\\str.tga", "ShaderStatStr");
    miSpdIconFX = Icon(render, "Textures\\ui\\hud\\spd.tga", "ShaderStatSpd");
    miToHitIconFX = Icon(render, "Textures\\ui\\hud\\tohit.tga", "ShaderStatToHit");
    miDefIconFX = Icon(render, "Textures\\ui\\hud\\def.tga", "ShaderStatDef");
    miRankIconFX = Icon(render, "Textures\\ui\\hud\\rank.tga", "ShaderStatRank");
  }
  Sprite(render, 0.2f, 0.94f, 0.6f, 0.05f, miStatsBarFX, mHUDColour);
  Sprite(render, 0.2f, 0.94f, 0.05f, 0.05f, miRankIconFX, mHUDColour);
  Sprite(render, 0.54f, 0.94f, 0.05f, 0.05f, miStrIconFX, mHUDColour);
  Sprite(render, 0.61f, 0.94f, 0.05f, 0.05f, miToHitIconFX, mHUDColour);
  Sprite(render, 0.68f, 0.94f, 0.05f, 0.05f, miSpdIconFX, mHUDColour);
  Sprite(render, 0.75f, 0.94f, 0.05f, 0.05f, miDefIconFX, mHUDColour);

  // Two font steps up for all the text in the rest of this function.
  TextSize size(render, 2);
  const int rank = player->GetRank();
  if (rank == kTopRank) {
    render->DrawTextf(0.25f, 0.95f, kWhite, FFF_Left, "%s", kTopRankTitle);
  } else {
    const MvStringT<char> name = player->GetRankName();
    // An empty rank name leaves only " (xp/next)". The next rank's threshold is rank + 1.
    render->DrawTextf(0.25f, 0.95f, kWhite, FFF_Left, "%s (%i/%i)", name.GetLength() > 0 ? name.c_str() : "",
                      player->GetXP(), player->GetXPForRank(rank + 1));
  }

  const CursorPoint cursor = CursorOf(render);
  // Each stat holds its drawn value, its text x and its tooltip x range; the range matches its
  // icon's sprite (icon x to x + 0.05). Ground speed is divided by 100, so 350 shows as 3.
  struct Stat {
    int value;
    float x;
    const char* tooltip;
    float xMin, xMax;
  } const stats[] = {
      {mvKRNTruncToInt(player->GetStrength()), 0.56f, "Strength", 0.54f, 0.59f},
      {mvKRNTruncToInt(player->GetHitProbability()), 0.63f, "Attack", 0.61f, 0.66f},
      {mvKRNTruncToInt(player->GetGroundSpeed() / 100.0f), 0.70f, "Speed", 0.68f, 0.73f},
      {mvKRNTruncToInt(player->GetArmourClass()), 0.77f, "Defence", 0.75f, 0.80f},
  };
  for (const Stat& stat : stats) {
    render->DrawTextf(stat.x, 0.96f, kWhite, FFF_Left, "%i", stat.value);
    // The y range 0.94 to 0.99 is the stats bar's height.
    if (stat.xMin < cursor.x && cursor.x < stat.xMax && 0.94f < cursor.y && cursor.y < 0.99f) {
      render->DrawTextf(cursor.x + cursor.w, cursor.y - cursor.h, kWhite, FFF_Centre, "%s", stat.tooltip);
    }
  }
  // With a cell top of 0.7, the health tooltip shows for y between 0.7 and 0.77.
  if (0.1f < cursor.x && cursor.x < 0.2f && cfPlayerCellY < cursor.y && cursor.y < 1.1f * cfPlayerCellY) {
    render->DrawTextf(cursor.x + cursor.w, cursor.y + cursor.h, kWhite, FFF_Centre, "Health: (%i/%i)",
                      player->GetHealth(), player->GetMaxHealth());
  }
}

void MvKRNPlayerHUD::DrawPlayerCell(MvRenderBase* const render, MvKRNPlayer* player) {
  LoadIfNeeded(render, miPlayerCellFX, "Textures\\ui\\hud\\playercell.tga", "ShaderPlayerCell");
  const float h = render->GetAspectRatio() * cfPlayerCellSizeY;
  Sprite(render, cfPlayerCellX, cfPlayerCellY, cfPlayerCellSizeX, h, miPlayerCellFX, mHUDColour);
  DrawXPChart(render, player);
  DrawHealthGauge(render, player);
}

// pieces is the experience gained within the rank, in fifths of the rank's span. With 100 needed
// for this rank, 200 for the next and an XP of 160, the span is 100, a fifth is 20, and pieces =
// 3, so image 3 is shown. A span under 5 would make the divisor 0, so it gives no pieces. A
// running level-up timer shows the full image 5.
void MvKRNPlayerHUD::DrawXPChart(MvRenderBase* const render, MvKRNPlayer* player) {
  LoadSeries(render, mXPPieFX, 5, "Textures\\ui\\hud\\xppie%02d.tga", "ShaderXPPie%02d");
  const int rank = player->GetRank();
  const int current = player->GetXPForRank(rank);
  const int span = player->GetXPForRank(rank + 1) - current;
  int pieces = 0;
  if (rank != kTopRank && span >= 5) pieces = (player->GetXP() - current) / (span / 5);
  const float h = render->GetAspectRatio() * cfPlayerCellSizeY;
  int image = 0;
  if (mfLevelUpTimer > 0.0f)
    image = 5;
  else if (pieces > 0)
    image = pieces > 5 ? 5 : pieces;
  if (image > 0) Sprite(render, cfPlayerCellX, cfPlayerCellY, cfPlayerCellSizeX, h, SeriesImage(mXPPieFX, image), kWhite);
}

void MvKRNPlayerHUD::DrawHealthGauge(MvRenderBase* const render, MvKRNPlayer* player) {
  // The health icon loads with the series. DrawLanternGauge also loads this series, and it loads
  // only once.
  if (mHealthGaugeFX.GetCount() == 0) {
    LoadSeries(render, mHealthGaugeFX, 10, "Textures\\ui\\hud\\hgauge%02d.tga", "Shaderhgauge%02d");
    miHealthIconFX = Icon(render, "Textures\\ui\\hud\\health.tga", "Shaderhealthicon");
  }
  // Tried every frame until the sound exists.
  if (!miLowHealthSFX.Ready()) KRNCreateAudio(MvStringT<char>("Sounds\\lhealth.wav"), miLowHealthSFX);

  if (IsHealthLow()) {
    AddMessage(Warning(kLowHealthText));
    SoundAlarm(miLowHealthSFX, mfLowHealthTimer);
  } else {
    RemoveMessage(Warning(kLowHealthText));
  }

  const int health = player->GetHealth();
  const int maximum = player->GetMaxHealth();
  // Tenths of full health, rounded down; none without a positive maximum.
  const int n = maximum > 0 ? mvKRNTruncToInt(health / (maximum / 10.0f)) : 0;
  const MvARGB colour = n >= 7 ? kGreen : (n >= 4 ? MvARGB(255, 255, 243, 58) : kRed);
  const float aspect = render->GetAspectRatio();
  if (n > 0) {
    Sprite(render, cfPlayerCellX, cfPlayerCellY, cfPlayerCellSizeX, aspect * cfPlayerCellSizeY,
           SeriesImage(mHealthGaugeFX, n > 10 ? 10 : n), colour);
  }
  Sprite(render, cfPlayerCellSizeX, cfPlayerCellY + 0.005f, 0.03f, aspect * 0.03f, miHealthIconFX, kWhite);

  TextSize size(render, 2);
  // Negative health shows as 0. d moves the number left by its width: 7 is drawn at 0.135, 42 at
  // 0.13 and 150 at 0.12.
  const int shown = health < 0 ? 0 : health;
  const float d = shown <= 9 ? 0.015f : (shown <= 99 ? 0.02f : 0.03f);
  render->DrawTextf(0.15f - d, cfPlayerCellY + 0.01f, kWhite, FFF_Centre, "%i", shown);
}

void MvKRNPlayerHUD::DrawLanternCell(MvRenderBase* const render, MvKRNPlayer* player) {
  // Recomputed here so that the lantern cell does not depend on DrawPlayerInfo having run this
  // frame.
  cfPlayerCellY = 1.0f - render->GetAspectRatio() * cfPlayerCellSizeY;
  LoadIfNeeded(render, miLanternCellFX, "Textures\\ui\\hud\\lanterncell.tga", "ShaderLanternCell");
  Sprite(render, cfLanternCellX, cfPlayerCellY, cfPlayerCellSizeX, render->GetAspectRatio() * cfPlayerCellSizeY,
         miLanternCellFX, mHUDColour);
  // The gauge is drawn after the flames, so it lies over them.
  DrawLanternFlames(render, player);
  DrawLanternGauge(render, player);

  const CursorPoint cursor = CursorOf(render);
  TextSize size(render, 2);
  const int step = LanternStep(player->GetLanternLevel());
  if (0.85f < cursor.x && cursor.x < 0.95f && 0.8f < cursor.y && cursor.y < 0.925f) {
    // Shows the step as 1 to 5.
    render->DrawTextf(cursor.x + cursor.w, cursor.y + cursor.h, kWhite, FFF_Right, "Lantern: (%i/5)", step + 1);
  }
  // Uses the same y band as the health tooltip, but over the lantern cell's x range.
  if (0.8f < cursor.x && cursor.x < 0.9f && cfPlayerCellY < cursor.y && cursor.y < 1.1f * cfPlayerCellY) {
    render->DrawTextf(cursor.x + cursor.w, cursor.y + cursor.h, kWhite, FFF_Right, "Oil: (%i/100)",
                      mvKRNTruncToInt(player->GetOilRemaining()));
  }
}

void MvKRNPlayerHUD::DrawLanternFlames(MvRenderBase* const render, MvKRNPlayer* player) {
  LoadSeries(render, mLampFX, 5, "Textures\\ui\\hud\\lamp%02d.tga", "Shaderlamp%02d");
  const float h = render->GetAspectRatio() * cfPlayerCellSizeY;
  int step = LanternStep(player->GetLanternLevel());
  Sprite(render, cfLanternCellX, cfPlayerCellY, cfPlayerCellSizeX, h, SeriesImage(mLampFX, step + 1), kFlame);
  // In about a quarter of the frames the second layer flickers a step lower.
  if (mvRandRangeF(0.0f, 1.0f) < 0.25f) {
    // step plus an offset in -1 to 1, truncated: step 3 with -0.4 gives 2.6, so 2; with +0.7 it
    // gives 3.7, so 3 again.
    step = mvKRNTruncToInt(static_cast<float>(step) + mvRandRangeF(-1.0f, 1.0f));
    step = step < 0 ? 0 : (step > 4 ? 4 : step);
  }
  // Without a flicker, both layers show the same image.
  Sprite(render, cfLanternCellX, cfPlayerCellY, cfPlayerCellSizeX, h, SeriesImage(mLampFX, step + 1), kFlame);
}

void MvKRNPlayerHUD::DrawLanternGauge(MvRenderBase* const render, MvKRNPlayer* player) {
  if (!miLowOilSFX.Ready()) KRNCreateAudio(MvStringT<char>("Sounds\\loil.wav"), miLowOilSFX);
  const float oil = player->GetOilRemaining();
  // Under 20 units of oil, the held warning and the alarm start.
  if (oil < 20.0f) {
    AddMessage(Warning(kLowOilText));
    SoundAlarm(miLowOilSFX, mfLowOilTimer);
  } else {
    RemoveMessage(Warning(kLowOilText));
  }

  // One segment per started ten units, at least one.
  const int n = mvKRNTruncToInt((oil - 1.0f) / 10.0f);
  // The thresholds apply to n, which is one less than the image shown. For example, oil 35 gives
  // 34 / 10 = 3.4, so n = 3: red, image 4. Oil 100 gives n = 9: green, image 10.
  const MvARGB colour = n >= 7 ? kGreen : (n >= 4 ? MvARGB(255, 255, 230, 58) : kRed);
  const float aspect = render->GetAspectRatio();
  if (n >= 0) {
    // This shares the health gauge's images and does nothing once they are loaded; they are drawn
    // mirrored here.
    LoadSeries(render, mHealthGaugeFX, 10, "Textures\\ui\\hud\\hgauge%02d.tga", "Shaderhgauge%02d");
    Sprite(render, cfLanternCellX, cfPlayerCellY, cfPlayerCellSizeX, aspect * cfPlayerCellSizeY,
           SeriesImage(mHealthGaugeFX, n + 1 > 10 ? 10 : n + 1), colour, true);
  }
  LoadIfNeeded(render, miOilIconFX, "Textures\\icons\\items\\oil.tga", "Shaderoilicon");
  // The oil icon sits just left of the lantern cell.
  Sprite(render, cfLanternCellX - 0.03f, cfPlayerCellY, 0.03f, aspect * 0.03f, miOilIconFX, kWhite);

  TextSize size(render, 2);
  render->DrawTextf(cfLanternCellX + 0.01f, cfPlayerCellY + 0.01f, kWhite, FFF_Left, "%i", mvKRNTruncToInt(oil));
}
