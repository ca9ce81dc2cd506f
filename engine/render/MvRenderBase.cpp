// Engine-side bodies of the render device interface: the managers' life
// cycle, sprites and tiles, wire shapes, text, projection and the billboard
// cache.
#include "engine/render/MvRenderBase.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/MvLogFile.h"
#include "core/mvRuntime.h"
#include "engine/MvActor.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvLight.h"
#include "engine/render/MvSpriteDaemon.h"
#include "engine/render/MvTextureBase.h"

namespace {

// Degrees to radians with the constants the drawing code has always used.
const double kTwoPiDegrees = 6.2831854820251465;
// Used in NearPlaneWidth to turn the field of view from degrees into radians.
const float kTwoPiFov = 6.2831855f;
// One segment of a wire circle: 15 degrees, pi / 12 in single precision.
const double kCircleStep = static_cast<double>(0.2617994f);
// 24 steps of 15 degrees make 360, so the last segment ends where the first began.
const int kCircleSegments = 24;

// The running application's camera, or null.
MvCamera* RunningCamera() {
  // Null when no application is running; every caller checks before using the camera.
  MvApplication* app = Engine().App();
  return app ? &app->Camera() : nullptr;
}

// The width of the near plane of the camera's view, in world units.
float NearPlaneWidth(MvCamera& camera, float nearDist) {
  // Half the FOV in radians; its tangent times the near distance is half the plane's width.
  // Example: FOV 90 and near 5 give tan(45°) = 1 and a width of 10.
  return 2.0f * nearDist * static_cast<float>(mvTAN(camera.FOV() / 2.0f / 360.0f * kTwoPiFov));
}

// A float pixel position as an int, or false when it has no int value.
bool TruncateToInt(float value, int& out) {
  // Converting a float outside the int range to int is undefined, so such values and NaN are
  // refused first; the cast truncates toward zero (12.9 gives 12, -0.5 gives 0).
  if (!std::isfinite(value) || value <= -2147483648.0f || value >= 2147483648.0f) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

MvRenderBase::MvRenderBase()
    : spriteDaemon(nullptr),
      fontMgr(nullptr),
      lightMgr(nullptr),
      windowStyle(0),
      clientArea{0, 0, 0, 0},
      parentWindow(nullptr),
      windowed(false),
      savedWinX(0),
      savedWinY(0),
      useWBuffer(false),
      useZBuffer(false),
      depthBufferBits(0),
      nearDist(5.0f),
      farDist(50000.0f),
      textureMgr(nullptr),
      fxMgr(nullptr),
      drawGroundGrid(false),
      groundGridColour(128, 200, 200, 200),
      billboardsThisFrame(0),
      fadeTileFX(-1),
      colourTileFX(-1) {}

MvRenderBase::~MvRenderBase() {}

// Each manager is made only while its pointer is null, so a second Init keeps the existing ones.
// The light manager has no Init step.
bool MvRenderBase::Init() {
  if (!spriteDaemon) {
    spriteDaemon = new MvSpriteDaemon();
    spriteDaemon->Init();
  }
  if (!fontMgr) {
    fontMgr = new MvFontMgr();
    fontMgr->Init();
  }
  if (!lightMgr) lightMgr = new MvLightMgr();
  return true;
}

// Nulling each pointer lets a later Init build fresh managers and makes a repeated Exit delete
// nothing twice.
bool MvRenderBase::Exit() {
  delete spriteDaemon;
  spriteDaemon = nullptr;
  delete fontMgr;
  fontMgr = nullptr;
  delete lightMgr;
  lightMgr = nullptr;
  return true;
}

bool MvRenderBase::DrawSprite(float x, float y, float w, float h, uint32_t fx, float z, const MvARGB& colour,
                              float rotDeg, float uMin, float vMin, float uMax, float vMax) {
  // The built-in effects cannot be drawn as sprites.
  if (fx < 3) return false;
  if (!spriteDaemon) {
    GLog.printf("WARNING: Sprite requested before sprite daemon initialised!");
    return false;
  }
  // Queued or not (a full queue logs its own line), the request was accepted.
  spriteDaemon->QueueSprite(x, y, w, h, fx, z, colour, rotDeg, uMin, vMin, uMax, vMax);
  return true;
}

void MvRenderBase::Draw3DCircle(MvVector* centre, MvPlane* plane, float radius, MvARGB colour) {
  if (!centre || !plane) return;
  const MvVector up(0.0f, 1.0f, 0.0f);
  const MvVector normal = plane->Normal();
  double cosine = normal | up;
  // Rounding can push the dot product of two unit vectors just past ±1; the clamp keeps it in the
  // domain of arc cosine.
  if (cosine > 1.0) cosine = 1.0;
  if (cosine < -1.0) cosine = -1.0;
  // Radians to degrees: the arc cosine divided by two pi, times 360.
  const double angle = mvACOS(cosine) / kTwoPiDegrees * 360.0;
  // Within a degree of straight up the cross product vanishes: start the
  // spoke along x instead.
  MvVector spoke = angle >= 1.0 ? (normal ^ up) : MvVector(1.0f, 0.0f, 0.0f);
  spoke.Normalise();
  spoke *= radius;
  // Each segment runs from the spoke's current tip to its tip after a 15-degree turn about the
  // normal, so the circle is drawn as 24 chords.
  for (int i = 0; i < kCircleSegments; ++i) {
    MvVector a = *centre + spoke;
    spoke.AxisAngleRotation(normal, kCircleStep);
    MvVector b = *centre + spoke;
    Draw3DLine(&a, &b, colour);
  }
}

void MvRenderBase::Draw3DCylinder(MvVector* centre, MvVector* axis, float radius, float height, MvARGB colour) {
  if (!centre || !axis || colour.a == 0) return;
  // Both end circles take their orientation from this one plane built from the axis.
  MvPlane plane(*axis, *centre);
  // The ends sit half the height either side of centre: with axis (0, 1, 0) and height 10, at
  // centre y - 5 and y + 5.
  const MvVector half = *axis * (height / 2.0f);
  MvVector bottom = *centre - half;
  Draw3DCircle(&bottom, &plane, radius, colour);
  MvVector top = *centre + half;
  Draw3DCircle(&top, &plane, radius, colour);
  // The two outline lines follow the camera's sideways axis.
  MvCamera* camera = RunningCamera();
  if (!camera) return;
  // The outlines run from top ± side down the full axis length, ending at the bottom circle's edge
  // on the camera's left and right.
  const MvVector side = camera->GetCoords().xAxis * radius;
  const MvVector length = *axis * height;
  MvVector a = top + side;
  MvVector b = top + side - length;
  Draw3DLine(&a, &b, colour);
  a = top - side;
  b = top - side - length;
  Draw3DLine(&a, &b, colour);
}

// A cached id returns at once. Any failure returns 0 without caching, so the next call tries
// again; DrawSprite refuses effect 0, so nothing is drawn meanwhile.
uint32_t MvRenderBase::TileEffect(int32_t& cachedId, const char* name, const char* texture) {
  if (cachedId >= 0) return static_cast<uint32_t>(cachedId);
  if (!fxMgr || !textureMgr) return 0;
  MvEffector* effector = fxMgr->CreateEffector(MvStringT<char>("Shader2d"));
  if (!effector) return 0;
  MvRenderPass* pass = effector->GetPass(0);
  // No pass 0 means the effector was never registered, so it is deleted here.
  if (!pass) {
    delete effector;
    return 0;
  }
  pass->texture = static_cast<int32_t>(textureMgr->GetTexture(MvStringT<char>(texture)));
  pass->flags |= PASS_AlphaFromDiffuse;
  const int id = fxMgr->AddEffector(MvStringT<char>(name), effector);
  if (id < 0) return 0;
  cachedId = id;
  return static_cast<uint32_t>(id);
}

void MvRenderBase::DrawFadeTile(float alpha, float z) {
  // Alpha is clamped and then truncated to 0..255: 1.5 becomes 1 and gives 255, 0.5 gives 127.
  alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
  const uint32_t fx = TileEffect(fadeTileFX, "ShaderBlackBack", "Textures\\ui\\blackback.jpg");
  const MvARGB colour(static_cast<int>(alpha * 255.0f), 0, 0, 0);
  // A full-screen rectangle whose texture coordinates start 0.001 in from each edge.
  DrawSprite(0.0f, 0.0f, 1.0f, 1.0f, fx, z, colour, 0.0f, 0.001f, 0.001f, 0.999f, 0.999f);
}

void MvRenderBase::DrawColourTile(float alpha, float z, MvARGB colour) {
  alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
  const uint32_t fx = TileEffect(colourTileFX, "ShaderColourBack", "Textures\\ui\\colourback.jpg");
  // Only the colour's red, green and blue are kept; the tile's alpha comes from the alpha
  // argument.
  const MvARGB tile(static_cast<int>(alpha * 255.0f), colour.r, colour.g, colour.b);
  DrawSprite(0.0f, 0.0f, 1.0f, 1.0f, fx, z, tile, 0.0f, 0.001f, 0.001f, 0.999f, 0.999f);
}

void MvRenderBase::DrawText(float x, float y, const MvARGB& colour, eFontFormatFlags flags, const char* text) {
  if (!fontMgr) return;
  fontMgr->DrawText(x, y, colour, flags, MvStringT<char>(text));
}

void MvRenderBase::DrawTextf(float x, float y, const MvARGB& colour, eFontFormatFlags flags, const char* format,
                             ...) {
  if (!fontMgr || !format) return;
  // vsnprintf writes at most 259 characters and a terminator, so longer output is cut off rather
  // than overrunning the buffer.
  char buffer[260];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  fontMgr->DrawText(x, y, colour, flags, MvStringT<char>(buffer));
}

// An empty body; the plug-in supplies the screenshot.
void MvRenderBase::takeScreenshot(const MvStringT<char>&) {}

int MvRenderBase::GetNumResolutions() { return resolutions.GetCount(); }

void MvRenderBase::GetResolution(int i, int& width, int& height) {
  // Zeroing first means every early return leaves 0, 0.
  width = 0;
  height = 0;
  if (i < 0 || i >= resolutions.GetCount()) return;
  if (!TruncateToInt(resolutions[i].GetWidth(), width)) width = 0;
  if (!TruncateToInt(resolutions[i].GetHeight(), height)) height = 0;
}

bool MvRenderBase::Project(const MvVector& p, int& sx, int& sy) {
  // Written first so that every false return before the end leaves (-1, -1).
  sx = -1;
  sy = -1;
  MvCamera* camera = RunningCamera();
  const float w = static_cast<float>(GetWidth());
  const float h = static_cast<float>(GetHeight());
  if (!camera || w <= 0.0f || h <= 0.0f) return false;

  // Dot products with the camera's axes give the point in camera space; y is negated because pixel
  // rows grow downward.
  const MvCoords frame = camera->GetCoords();
  const MvVector d = p - frame.origin;
  const float lx = d | frame.xAxis;
  const float ly = -(d | frame.yAxis);
  const float lz = d | frame.zAxis;
  // A point in the camera's own plane has no projection.
  if (std::fabs(lz) < 1e-6f) return false;

  const float nearDistance = NearZ();
  // k scales the point onto the near plane. A negative lz, behind the camera, is not refused and
  // gives a mirrored result.
  const float k = nearDistance / lz;
  const float planeW = NearPlaneWidth(*camera, nearDistance);
  // Scaling the plane height by h / w gives h / planeH equal to w / planeW, so pixels are square.
  const float planeH = planeW * h / w;
  // Example: w 800, planeW 10, near 5, lx 2, lz 10 give k 0.5, px = 2 × 0.5 × 80 = 80, and x = 400
  // + 80 = 480.
  const float px = lx * k * (w / planeW);
  const float py = ly * k * (h / planeH);
  int x = 0;
  int y = 0;
  if (!TruncateToInt(w / 2.0f + px, x) || !TruncateToInt(h / 2.0f + py, y)) return false;
  sx = x;
  sy = y;
  // The pixel is stored even when it lies off the surface; the result is true only inside [0, w) x
  // [0, h).
  return sx > -1 && sy > -1 && static_cast<float>(sx) < w && static_cast<float>(sy) < h;
}

bool MvRenderBase::Project(const MvVector& p, float& fx, float& fy) {
  int sx = -1;
  int sy = -1;
  // The fractions come from the integer pixel, so they are whole pixels divided by the size, and
  // they are written even when onScreen is false.
  const bool onScreen = Project(p, sx, sy);
  const float w = static_cast<float>(GetWidth());
  const float h = static_cast<float>(GetHeight());
  // Guards the divisions below.
  if (w <= 0.0f || h <= 0.0f) {
    fx = -1.0f;
    fy = -1.0f;
    return false;
  }
  fx = static_cast<float>(sx) / w;
  fy = static_cast<float>(sy) / h;
  return onScreen;
}

bool MvRenderBase::DeProject(int sx, int sy, MvVector* dir) {
  MvCamera* camera = RunningCamera();
  const float w = static_cast<float>(GetWidth());
  const float h = static_cast<float>(GetHeight());
  if (!dir || !camera || w <= 0.0f || h <= 0.0f) return false;
  // Unlike Project, sx equal to w or sy equal to h is accepted.
  if (sx < 0 || sy < 0 || static_cast<float>(sx) > w || static_cast<float>(sy) > h) return false;

  const float nearDistance = NearZ();
  const float planeW = NearPlaneWidth(*camera, nearDistance);
  const float planeH = planeW * h / w;
  // A field of view whose tangent is not finite or not positive gives no usable plane.
  if (!std::isfinite(planeW) || planeW <= 0.0f) return false;
  // The inverse of Project's scaling: with w 800, planeW 10 and sx 480, u = 480 / 80 - 5 = 1.
  const float u = static_cast<float>(sx) / (w / planeW) - planeW / 2.0f;
  const float v = -(static_cast<float>(sy) / (h / planeH) - planeH / 2.0f);
  const MvCoords frame = camera->GetCoords();
  // The direction from the eye to the pixel's point on the near plane, in world axes.
  MvVector ray = frame.xAxis * u + frame.yAxis * v + frame.zAxis * nearDistance;
  ray.Normalise();
  *dir = ray;
  return true;
}

void MvRenderBase::DrawGroundGrid(MvARGB colour) {
  const float e = 10000.0f;
  MvVector corners[4] = {MvVector(-e, 0.0f, -e), MvVector(-e, 0.0f, e), MvVector(e, 0.0f, e),
                         MvVector(e, 0.0f, -e)};
  // (i + 1) % 4 joins the last corner back to the first to close the square.
  for (int i = 0; i < 4; ++i) Draw3DLine(&corners[i], &corners[(i + 1) % 4], colour);
  MvVector a(-e, 0.0f, 0.0f);
  MvVector b(e, 0.0f, 0.0f);
  Draw3DLine(&a, &b, colour);
  a = MvVector(0.0f, 0.0f, e);
  b = MvVector(0.0f, 0.0f, -e);
  Draw3DLine(&a, &b, colour);

  MvVector origin;
  MvVector axisX(100.0f, 0.0f, 0.0f);
  MvVector axisY(0.0f, 100.0f, 0.0f);
  MvVector axisZ(0.0f, 0.0f, 100.0f);
  Draw3DLine(&origin, &axisX, MvARGB(128, 255, 0, 0));
  Draw3DLine(&origin, &axisY, MvARGB(128, 0, 255, 0));
  Draw3DLine(&origin, &axisZ, MvARGB(128, 0, 0, 255));
}

// Invariant: billboardsThisFrame never exceeds the cache length, and billboardOrder grows with the
// cache. Slots below the length are overwritten; otherwise the record is appended at index k.
void MvRenderBase::drawBillboard(const MvBBCache& record) {
  const int k = billboardsThisFrame;
  if (k < billboardCache.GetCount()) {
    billboardCache[k] = record;
    // Order entries are reset to the identity because the last frame's sort left them permuted.
    billboardOrder[k] = k;
  } else {
    billboardOrder.Add(billboardCache.Add(record));
  }
  billboardsThisFrame = k + 1;
}

void MvRenderBase::drawAllBillboards() {
  MvCamera* camera = RunningCamera();
  // Without a camera, distances are measured from the world origin.
  const MvVector eye = camera ? camera->GetCoords().origin : MvVector();
  const int k = billboardsThisFrame;

  // Bubble sort from the farthest record to the nearest; equal distances
  // keep the order in which they were queued.
  if (k > 1) {
    bool swapped = true;
    while (swapped) {
      swapped = false;
      for (int i = 0; i < k - 1; ++i) {
        const float here = (billboardCache[billboardOrder[i]].transform.origin - eye).Size();
        const float next = (billboardCache[billboardOrder[i + 1]].transform.origin - eye).Size();
        // Only a strictly nearer record ahead of a farther one is swapped, which keeps equal
        // distances in queue order; both distances are recomputed on every comparison.
        if (here < next) {
          const int held = billboardOrder[i];
          billboardOrder[i] = billboardOrder[i + 1];
          billboardOrder[i + 1] = held;
          swapped = true;
        }
      }
    }
  }

  for (int i = 0; i < k; ++i) {
    MvBBCache& record = billboardCache[billboardOrder[i]];
    SetTransform(&record.transform);
    SetEffector(record.effector);
    // The non-indexed form: stride 36 and two triangles from the start of the record's buffer.
    DrawPrimitive(MVPT_TriangleList, record.buffer, 36, 2);
  }
  // The count is reset but the cache is not shrunk, so the next frame overwrites entries from
  // index 0.
  billboardsThisFrame = 0;
}
