/*
 * Runs the play-through driver: it reads back BMP screenshots and measures rectangles of them,
 * keeps a script thread in lock step with the host's frame loop, and gives the script input and
 * game-state calls. The host calls Started once, BeforeFrame before each frame and HostEnded at
 * the end. The two threads share one mutex and condition variable: scriptTurn says whose turn it
 * is, while hostEnded and scriptEnded stop either side from waiting forever. Each Frame call from
 * the script hands the turn back until the next BeforeFrame. Input calls inject into the window,
 * then let frames run so the game handles what was injected.
 */
#include "playthrough/playthrough_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/MvApplication.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "engine/MvMap.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIControl.h"
#include "engine/ui/MvUIListBox.h"
#include "game/frontend/MvKRNCursor.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPlayer.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_messages.h"

namespace playthrough {

namespace fs = std::filesystem;

// ---- Pictures -----------------------------------------------------------------------

namespace {

// Little-endian read, p[0] lowest: bytes 36 00 00 00 give 54.
uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Pixel bounds of a rectangle given in fractions, at least one pixel.
void Bounds(const Picture& picture, float x0, float y0, float x1, float y1, int& ax, int& ay, int& bx, int& by) {
  // Fractions are scaled by the size and truncated. Starts are clamped into the picture, and ends
  // to at least start + 1 and at most the size, so any rectangle covers one pixel or more.
  // Example: width 640 and x0 = x1 = 0.5 give ax 320, bx 321. The picture must be at least one
  // pixel in each direction.
  ax = std::clamp(static_cast<int>(x0 * static_cast<float>(picture.width)), 0, picture.width - 1);
  ay = std::clamp(static_cast<int>(y0 * static_cast<float>(picture.height)), 0, picture.height - 1);
  bx = std::clamp(static_cast<int>(x1 * static_cast<float>(picture.width)), ax + 1, picture.width);
  by = std::clamp(static_cast<int>(y1 * static_cast<float>(picture.height)), ay + 1, picture.height);
}

}  // namespace

// A stream that failed to open yields no characters, so the result is empty.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Works line by line. A line is replaced when it starts with key followed by '=', so key "Speed"
// leaves "SpeedX=1" alone. Every matching line is replaced, and a missing key changes nothing.
// Every output line ends in "\n", so a text without a final newline gains one.
std::string WithValue(const std::string& text, const std::string& key, const std::string& value) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    out += line.rfind(key + "=", 0) == 0 ? key + "=" + value : line;
    out += "\n";
    start = end + 1;
  }
  return out;
}

bool ReadBmp(const std::string& path, Picture& picture) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 54 bytes hold the 14-byte file header and the 40-byte info header. The fields used are the
  // pixel offset at 10, width at 18, height at 22, bits per pixel at 28 and compression at 30.
  if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t offset = Le32(&data[10]);
  const int32_t width = static_cast<int32_t>(Le32(&data[18]));
  const int32_t rawHeight = static_cast<int32_t>(Le32(&data[22]));
  const uint16_t bits = Le16(&data[28]);
  const uint32_t compression = Le32(&data[30]);
  // Compression 0 is plain RGB and 3 is bit fields. The masks are never read: bytes are taken as
  // blue, green, red either way.
  if (width <= 0 || rawHeight == 0 || (bits != 24 && bits != 32) || (compression != 0 && compression != 3)) {
    return false;
  }
  // A positive height means rows are stored bottom row first; a negative one means top row first.
  const bool bottomUp = rawHeight > 0;
  const int32_t height = bottomUp ? rawHeight : -rawHeight;
  const size_t bytes = bits / 8;
  // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits take 9 bytes, stored as 12.
  const size_t stride = (static_cast<size_t>(width) * bytes + 3) & ~static_cast<size_t>(3);
  // Rejects a file whose rows would run past its end, which also catches one still being written.
  if (offset + stride * static_cast<size_t>(height) > data.size()) return false;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(static_cast<size_t>(width) * height, 0);
  for (int32_t y = 0; y < height; ++y) {
    // Picks the source row so that pixels are always top row first.
    const unsigned char* row = &data[offset + stride * static_cast<size_t>(bottomUp ? height - 1 - y : y)];
    for (int32_t x = 0; x < width; ++x) {
      const unsigned char* p = row + static_cast<size_t>(x) * bytes;
      // Stored order is blue, green, red (then alpha at 32 bits). Pixels are packed as 0x00RRGGBB,
      // and any alpha byte is dropped.
      picture.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(p[2]) << 16 |
                                                           static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
  }
  return true;
}

double Picture::Channel(int channel, float x0, float y0, float x1, float y1) const {
  int ax = 0, ay = 0, bx = 0, by = 0;
  Bounds(*this, x0, y0, x1, y1, ax, ay, bx, by);
  // Channel 0 shifts by 16 (red), 1 by 8 (green) and 2 by 0 (blue), matching 0x00RRGGBB.
  const int shift = 16 - 8 * channel;
  double sum = 0.0;
  for (int y = ay; y < by; ++y) {
    for (int x = ax; x < bx; ++x) sum += (At(x, y) >> shift) & 0xFFu;
  }
  // Bounds always gives at least one pixel, so the division is never by zero.
  return sum / static_cast<double>((bx - ax) * (by - ay));
}

double Picture::Brightness(float x0, float y0, float x1, float y1) const {
  // Three passes over the same rectangle; each channel weighs the same.
  return (Channel(0, x0, y0, x1, y1) + Channel(1, x0, y0, x1, y1) + Channel(2, x0, y0, x1, y1)) / 3.0;
}

int Picture::Colours(float x0, float y0, float x1, float y1) const {
  int ax = 0, ay = 0, bx = 0, by = 0;
  Bounds(*this, x0, y0, x1, y1, ax, ay, bx, by);
  // Colours are counted as exact 24-bit values, so shades differing by one step count separately.
  std::set<uint32_t> colours;
  for (int y = ay; y < by; ++y) {
    for (int x = ax; x < bx; ++x) colours.insert(At(x, y));
  }
  return static_cast<int>(colours.size());
}

int Picture::Count(float x0, float y0, float x1, float y1, const std::function<bool(int, int, int)>& test) const {
  int ax = 0, ay = 0, bx = 0, by = 0;
  Bounds(*this, x0, y0, x1, y1, ax, ay, bx, by);
  int count = 0;
  for (int y = ay; y < by; ++y) {
    for (int x = ax; x < bx; ++x) {
      const uint32_t p = At(x, y);
      // The test receives red, green and blue in that order.
      count += test(static_cast<int>(p >> 16 & 0xFFu), static_cast<int>(p >> 8 & 0xFFu), static_cast<int>(p & 0xFFu))
                   ? 1
                   : 0;
    }
  }
  return count;
}

// ---- Lock step with the frame loop -------------------------------------------------------

Driver::Driver(std::function<void(Driver&)> body) : script(std::move(body)) {}

// Releases and joins the script thread even when the host never called HostEnded. A second call is
// harmless because join happens only while joinable.
Driver::~Driver() { HostEnded(); }

void Driver::Started() {
  screenshotFolder = "Media/Screenshots";
  // The script does not run yet: RunScript first waits for the turn that the first BeforeFrame
  // gives it.
  thread = std::thread([this] { RunScript(); });
}

void Driver::RunScript() {
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Waits for the first turn, or for the end of a run that never gave one.
    turnChanged.wait(lock, [this] { return scriptTurn || hostEnded; });
  }
  try {
    // If the host ended first, the script never runs and completed stays false.
    if (!hostEnded) {
      script(*this);
      completed = true;
    }
  } catch (const StepFailed&) {
    // Reported where it was thrown.
  }
  // Always reached, so a host waiting in BeforeFrame wakes and sees scriptEnded.
  std::lock_guard<std::mutex> lock(mutex);
  scriptEnded = true;
  scriptTurn = false;
  turnChanged.notify_all();
}

bool Driver::BeforeFrame(long n) {
  // Counts the frames begun; frame n is the (n + 1)th.
  frames = n + 1;
  std::unique_lock<std::mutex> lock(mutex);
  // Once the script is over, the host no longer waits. True lets it run to its own end, and false
  // (after a failure) stops it.
  if (scriptEnded) return completed;
  scriptTurn = true;
  turnChanged.notify_all();
  // The host sleeps here while the script holds the game, until Frame or the end of RunScript
  // clears scriptTurn.
  turnChanged.wait(lock, [this] { return !scriptTurn; });
  // A script that failed stops the run; one that finished lets the host go
  // on to its own end.
  return !scriptEnded || completed;
}

void Driver::HostEnded() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Wakes a script waiting in Frame or in RunScript's first wait, so that the join below can
    // return.
    hostEnded = true;
    turnChanged.notify_all();
  }
  // The script sees the end and returns; its outcome is read after this.
  if (thread.joinable()) thread.join();
}

bool Driver::Frame() {
  std::unique_lock<std::mutex> lock(mutex);
  if (hostEnded) return false;
  // Gives the turn to the host, which leaves BeforeFrame and runs one frame. The next BeforeFrame
  // gives the turn back. Returns false when the host ended before or during the wait.
  scriptTurn = false;
  turnChanged.notify_all();
  turnChanged.wait(lock, [this] { return scriptTurn || hostEnded; });
  return !hostEnded;
}

void Driver::Frames(int n) {
  for (int i = 0; i < n; ++i) {
    // Fails at the first frame the run can no longer give.
    if (!Frame()) Fail("the run ended while the step was waiting");
  }
}

void Driver::Step(const std::string& name) {
  step = name;
  std::printf("[play-through] step: %s (frame %ld, state %s)\n", name.c_str(), frames, State().c_str());
  std::fflush(stdout);
}

void Driver::WaitFor(const std::function<bool()>& condition, int limit, const std::string& what) {
  // The game's fades and timers run on real time, so on a fast device many
  // frames pass in little time: the wait also lasts at least 25 ms a frame
  // of its limit before it gives up.
  const auto giveUpAfter = std::chrono::steady_clock::now() + std::chrono::milliseconds(25) * limit;
  // Giving up needs both limit + 1 checks and the time passed. Example: limit 10 means at least 11
  // checks and at least 250 ms. The condition is checked before each frame, so one already true
  // costs no frame.
  for (int i = 0; i <= limit || std::chrono::steady_clock::now() < giveUpAfter; ++i) {
    if (condition()) return;
    if (!Frame()) Fail("the run ended while waiting for " + what);
  }
  Fail("no " + what + " after " + std::to_string(limit) + " frames (state " + State() + ", modal \"" + ModalId() +
       "\")");
}

void Driver::Fail(const std::string& message) {
  // The throw unwinds to RunScript's catch, so this belongs on the script thread.
  ADD_FAILURE() << "play-through step \"" << step << "\" failed: " << message;
  throw StepFailed(message);
}

// ---- Input ---------------------------------------------------------------------------------

namespace {

// Null when the engine has no OS window; the injection calls then get a null handle.
HWND Window() { return Engine().OSGUI() ? Engine().OSGUI()->GetHandle() : nullptr; }

void Centre(int& x, int& y) {
  // The middle of the client area in client coordinates. Needs the OS window, which is
  // dereferenced unchecked.
  const RECT area = Engine().OSGUI()->GetClientArea();
  x = (area.right - area.left) / 2;
  y = (area.bottom - area.top) / 2;
}

int ConfigInt(const char* section, const char* key, int fallback) {
  // Starts as the fallback, which is what comes back when there is no configuration.
  int value = fallback;
  if (MvConfigCache* config = Engine().GetConfig()) config->GetInteger(section, key, value);
  return value;
}

}  // namespace

void Driver::QuitByClosingTheWindow() {
  const HWND window = Window();
  // Posts WM_CLOSE as a window manager would. Success is the host ending the run (Frame false)
  // within 20 frames.
  Require(window && PostMessageA(window, WM_CLOSE, 0, 0), "the window cannot be closed");
  for (int i = 0; i < 20; ++i) {
    if (!Frame()) return;
  }
  Fail("the run did not end after the window closed");
}


void Driver::Key(const char* key, bool down) { Require(w32InjectKey(Window(), key, down), std::string("key ") + key); }

void Driver::Tap(const char* key) {
  Key(key, true);
  Frames(1);
  Key(key, false);
  Frames(1);
}

void Driver::AimAt(int x, int y) {
  // The cursor moves by the pointer's offset from the window centre times
  // the controller's gain (MvSlideCameraCtrl::MoveMouseCursor); the loop
  // measures where it got to, so the gain only sets the step size.
  for (int attempt = 0; attempt < 30; ++attempt) {
    // A feedback loop: each attempt measures where the click pixel is now. The gain only sizes the
    // step, and within 3 pixels on both axes counts as arrived.
    MvCursor* cursor = KRNCurrentCursor();
    MvRenderBase* render = Engine().Render();
    Require(cursor && render, "no cursor to steer");
    int cx = 0, cy = 0;
    Require(KRNCursorClickPixel(*cursor, cx, cy), "the cursor has no pixel");
    const int ex = x - cx;
    const int ey = y - cy;
    if (std::abs(ex) <= 3 && std::abs(ey) <= 3) return;
    const double width = render->GetWidth();
    const double height = render->GetHeight();
    // Worked numbers at 960 x 540, speed 50: scale 22, gainX = 960/22 × 50/1250 ≈ 1.745, gainY ≈
    // 0.982. A 100-pixel error in x becomes a 57-pixel move. gainX reduces to 960/22 × speed/1250
    // at any width, while gainY follows the aspect ratio.
    const double scale = width / 960.0 * 22.0;
    const double gainX = width / scale * ConfigInt("App", "MouseSpeedX", 50) / 1250.0;
    const double gainY = height / scale * ConfigInt("App", "MouseSpeedY", 50) / 1250.0;
    int wx = 0, wy = 0;
    Centre(wx, wy);
    // Keeps the reported place at least 2 pixels inside the client area. With a client 640 wide,
    // wx is 320 and dx stays within ±318.
    const int dx = std::clamp(static_cast<int>(std::lround(ex / gainX)), -(wx - 2), wx - 2);
    const int dy = std::clamp(static_cast<int>(std::lround(ey / gainY)), -(wy - 2), wy - 2);
    // Reports a place offset from the centre and the same offset as the movement, as SDL does for
    // relative motion.
    Require(w32InjectMouseMotion(Window(), wx + dx, wy + dy, dx, dy), "mouse motion");
    Frames(1);
  }
  Fail("the cursor did not reach pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")");
}

void Driver::ClickAt(int x, int y) {
  AimAt(x, y);
  int wx = 0, wy = 0;
  Centre(wx, wy);
  // The button is reported at the window centre, the point the motion offsets are measured from.
  Require(w32InjectMouseButton(Window(), VK_LBUTTON, true, wx, wy), "button down");
  Require(w32InjectMouseButton(Window(), VK_LBUTTON, false, wx, wy), "button up");
  Frames(1);
}

MvUIControl* Driver::FindControl(const char* id) {
  MvGUI* gui = Engine().GUI();
  if (!gui) return nullptr;
  // The modal control is searched first, so a dialog's control wins over one of the same id behind
  // it.
  MvUIControl* modal = const_cast<MvUIControl*>(gui->GetModalControl());
  MvUIControl* found = modal ? modal->GetControl(MvStringT<char>(id), true) : nullptr;
  return found ? found : gui->GetControl(MvStringT<char>(id), true);
}

void Driver::ClickControl(const char* id) {
  MvUIControl* control = FindControl(id);
  Require(control != nullptr, std::string("no control ") + id + " on the screen");
  MvRenderBase* render = Engine().Render();
  // Control positions and sizes are fractions of the render surface. Example: left 0.4 and width
  // 0.2 give a centre at 0.5, which is pixel 640 of 1280.
  const float fx = control->GetPosX() + control->GetWidth() / 2.0f;
  const float fy = control->GetPosY() + control->GetHeight() / 2.0f;
  ClickAt(static_cast<int>(fx * static_cast<float>(render->GetWidth())),
          static_cast<int>(fy * static_cast<float>(render->GetHeight())));
}

void Driver::LoadModFromMenu(const char* name, int modsListed) {
  Engine().App()->ChangeToState(MvStringT<char>("MvKRNGameStateModsMenu"));
  WaitFor(
      [modsListed] {
        MvUIControl* list = FindControl("ModsMenuListBox");
        return list && static_cast<MvUIControlListBox*>(list)->GetNumItems() == modsListed;
      },
      10, "the mods listed");
  MvUIControlListBox* list = static_cast<MvUIControlListBox*>(FindControl("ModsMenuListBox"));
  const MvStringT<char> wanted(name);
  // Sweeps down the list in steps of 0.002, clicking the control directly near its left edge,
  // until the current item is the wanted mod.
  for (float y = list->GetPosY(); y <= list->GetPosY() + list->GetHeight(); y += 0.002f) {
    list->LeftClick(list->GetPosX() + 0.01f, y);
    if (list->GetCurrentItemText() == wanted) break;
  }
  Require(list->GetCurrentItemText() == wanted, std::string("the mod ") + name + " cannot be chosen");
  ClickControl("ModsLoadBtn");
  WaitFor([] { return State() == "MvKRNGameStateMainMenu"; }, 10, "main menu after the mod");
  const std::string media = std::string("Mods\\") + name;
  // The media folder must then be "Mods\" followed by the name.
  Require(Engine().getMediaDir() == MvStringT<char>(media.c_str()), "the mod is not the media");
}

void Driver::WheelNotches(int notches) {
  Require(w32InjectMouseWheel(Window(), notches), "mouse wheel");
  Frames(1);
}

Picture Driver::Screenshot() {
  std::error_code error;
  // Emptying the folder first means any BMP found afterwards is the new screenshot.
  fs::remove_all(screenshotFolder, error);
  Tap("PrintScreen");
  Picture picture;
  WaitFor(
      [&] {
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator(screenshotFolder, ignored)) {
          // The first BMP that reads wins. One still being written fails ReadBmp and is tried
          // again on the next frame.
          if (entry.path().extension() == ".bmp" && ReadBmp(entry.path().string(), picture)) return true;
        }
        return false;
      },
      10, "screenshot file in " + screenshotFolder);
  // The device saves its whole display (the desktop mode); a window sits
  // at its top left corner. The picture returned is the window's, as
  // large as the render surface.
  MvRenderBase* render = Engine().Render();
  const int width = static_cast<int>(render->GetWidth());
  const int height = static_cast<int>(render->GetHeight());
  Require(picture.width >= width && picture.height >= height,
          "the screenshot (" + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
              ") is smaller than the window");
  Picture window;
  window.width = width;
  window.height = height;
  // Copies the render surface's size from the top-left corner, row by row.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) window.pixels.push_back(picture.At(x, y));
  }
  return window;
}

// ---- Game state ------------------------------------------------------------------------------

std::string Driver::State() {
  MvApplication* app = EngineAlive() ? Engine().App() : nullptr;
  if (!app || !app->GetCurrentState()) return "<none>";
  const MvStringT<char>& name = app->GetCurrentState()->GetStateName();
  return name.GetLength() > 0 ? name.c_str() : "";
}

std::string Driver::ModalId() {
  MvGUI* gui = EngineAlive() ? Engine().GUI() : nullptr;
  const MvUIControl* modal = gui ? gui->GetModalControl() : nullptr;
  if (!modal) return "";
  // "" when nothing is modal, "<unnamed>" for a modal control without an id.
  return modal->GetID().GetLength() > 0 ? modal->GetID().c_str() : "<unnamed>";
}

MvKRNMap* Driver::Map() {
  MvApplication* app = EngineAlive() ? Engine().App() : nullptr;
  MvMap* map = app ? app->Map() : nullptr;
  // Null when there is no application or map; the cast goes through SafeCast with MvKRNMap::Type.
  return map ? static_cast<MvKRNMap*>(map->SafeCast(&MvKRNMap::Type)) : nullptr;
}

MvKRNPlayer* Driver::Player() {
  MvApplication* app = EngineAlive() ? Engine().App() : nullptr;
  MvActor* actor = app ? app->GetPlayer() : nullptr;
  return actor ? static_cast<MvKRNPlayer*>(actor->SafeCast(&MvKRNPlayer::Type)) : nullptr;
}

bool Driver::ToScreen(const MvVector& point, int& x, int& y) {
  MvRenderBase* render = Engine().Render();
  // False when there is no render surface.
  return render && render->Project(point, x, y);
}

float Driver::Distance(const MvVector& a, const MvVector& b) {
  // Distance on the ground plane; y is ignored. Example: (0,5,0) and (3,0,4) are 5 apart.
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace playthrough
