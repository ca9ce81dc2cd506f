#include "platform/d3d9/d3d9_raster_threads.h"

#include <emmintrin.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <new>

namespace d3d9 {
namespace {

// Rows per band with several threads. Several bands per thread let threads
// that run faster (or are not kept from their processor by other work) take
// more of them; a band is tall enough that most primitives fall into one or
// two bands, so that few threads set each up.
constexpr int kBandRows = 16;
// Rows per band with one thread: the band's colour and depth still fit the
// processor's second-level cache, and a primitive is set up in fewer bands.
constexpr int kBandRowsAlone = 32;
// Commands of one batch; a full batch is run before more are recorded.
constexpr size_t kMaxCommands = 8192;
// Recorded memory after which the batch is run before more is recorded.
constexpr size_t kMaxQueuedBytes = size_t{64} << 20;
constexpr size_t kArenaBlock = size_t{1} << 20;
// Work recorded before sleeping workers are woken, counted in bands that
// primitives and clears reach: small draws do not each cost a wake-up, and
// a little work left at a Finish is done by the calling thread alone.
constexpr size_t kWakeWork = 64;
// How long an idle worker looks for more commands before it sleeps, and a
// flush for bands to be done before it watches the workers.
constexpr auto kSpin = std::chrono::microseconds(50);
// A worker that holds a band and makes no headway this long, while a flush
// waits for it, has lost its processor.
constexpr auto kStallTime = std::chrono::microseconds(1000);
// How often a waiting flush looks at the workers' headway.
constexpr auto kWatchInterval = std::chrono::microseconds(200);

constexpr int kMaxThreads = 64;

std::atomic<int> gForcedThreads{0};
std::atomic<bool> gImmediate{false};

// Every pool of the process, for FinishQueuedDraws.
std::mutex gPoolsMutex;
std::vector<RasterThreads*>& Pools() {
  static std::vector<RasterThreads*> pools;
  return pools;
}

// Processor time of the calling thread, in nanoseconds: unlike the time
// on the clock, it leaves out the time the thread waited for a processor.
uint64_t ThreadProcessorTime() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

}  // namespace

double RasterThreads::IdleMeter::Sample() {
  // The first line of /proc/stat: time the processors spent, in ticks, as
  // user, nice, system, idle, iowait, irq, softirq, steal, ...
  std::FILE* file = std::fopen("/proc/stat", "r");
  unsigned long long t[8] = {};
  const int read = file ? std::fscanf(file, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &t[0], &t[1],
                                      &t[2], &t[3], &t[4], &t[5], &t[6], &t[7])
                        : 0;
  if (file) std::fclose(file);
  if (read < 5) return 1e9;  // unknown: as if idle
  uint64_t total = 0;
  for (int i = 0; i < read; ++i) total += t[i];
  const uint64_t idle = t[3] + t[4];
  const bool primed = total_ != 0 && total > total_;
  const double processors = std::max(1u, std::thread::hardware_concurrency());
  const double result =
      primed ? processors * static_cast<double>(idle - idle_) / static_cast<double>(total - total_) : 1e9;
  total_ = total;
  idle_ = idle;
  return result;
}

void SetRasterThreads(int threads) {
  gForcedThreads = threads < 0 ? 0 : (threads > kMaxThreads ? kMaxThreads : threads);
}

bool RasterThreadsSet() { return gForcedThreads.load() > 0; }

void SetImmediateDrawing(bool immediate) { gImmediate = immediate; }

bool ImmediateDrawing() { return gImmediate.load(); }

int RasterThreadCount() {
  int forced = gForcedThreads.load();
  if (forced > 0) return forced;
  if (const char* text = std::getenv("D3D9_RASTER_THREADS")) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && value >= 1)
      return value > kMaxThreads ? kMaxThreads : static_cast<int>(value);
  }
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores == 0) return 1;
  return cores > static_cast<unsigned>(kMaxThreads) ? kMaxThreads : static_cast<int>(cores);
}

namespace {

// Hands the primitives of a draw to a rasteriser, those for which
// wanted(p) is true.
template <class Wanted>
void Assemble(Rasterizer* rasterizer, D3DPRIMITIVETYPE type, UINT primitiveCount,
              const RasterVertex* vertices, const UINT* order, Wanted wanted) {
  auto v = [&](UINT64 k) -> const RasterVertex& {
    return vertices[order ? order[k] : static_cast<size_t>(k)];
  };
  for (UINT p = 0; p < primitiveCount; ++p) {
    if (!wanted(p)) continue;
    switch (type) {
      case D3DPT_LINELIST: rasterizer->Line(v(2 * UINT64{p}), v(2 * UINT64{p} + 1)); break;
      case D3DPT_LINESTRIP: rasterizer->Line(v(p), v(UINT64{p} + 1)); break;
      case D3DPT_TRIANGLELIST:
        rasterizer->Triangle(v(3 * UINT64{p}), v(3 * UINT64{p} + 1), v(3 * UINT64{p} + 2));
        break;
      case D3DPT_TRIANGLESTRIP:
        // Every second triangle of a strip is flipped to keep one winding.
        if (p & 1u)
          rasterizer->Triangle(v(UINT64{p} + 1), v(p), v(UINT64{p} + 2));
        else
          rasterizer->Triangle(v(p), v(UINT64{p} + 1), v(UINT64{p} + 2));
        break;
      case D3DPT_TRIANGLEFAN:
        rasterizer->Triangle(v(0), v(UINT64{p} + 1), v(UINT64{p} + 2));
        break;
      default: return;
    }
  }
}

// The vertices of primitive p of a draw (as in Assemble; the third is the
// second again for lines).
inline void PrimitiveVertices(D3DPRIMITIVETYPE type, UINT64 p, UINT64 k[3]) {
  switch (type) {
    case D3DPT_LINELIST: k[0] = 2 * p; k[1] = k[2] = 2 * p + 1; break;
    case D3DPT_LINESTRIP: k[0] = p; k[1] = k[2] = p + 1; break;
    case D3DPT_TRIANGLELIST: k[0] = 3 * p; k[1] = 3 * p + 1; k[2] = 3 * p + 2; break;
    case D3DPT_TRIANGLESTRIP: k[0] = p; k[1] = p + 1; k[2] = p + 2; break;
    default: k[0] = 0; k[1] = p + 1; k[2] = p + 2; break;  // fan
  }
}

}  // namespace

void AssemblePrimitives(Rasterizer* rasterizer, D3DPRIMITIVETYPE type, UINT primitiveCount,
                        const RasterVertex* vertices, const UINT* order) {
  Assemble(rasterizer, type, primitiveCount, vertices, order, [](UINT) { return true; });
}

void FinishQueuedDraws() {
  std::lock_guard<std::mutex> lock(gPoolsMutex);
  for (RasterThreads* pool : Pools()) pool->Finish();
}

void FinishQueuedDrawsSampling(const Texture* texture) {
  std::lock_guard<std::mutex> lock(gPoolsMutex);
  for (RasterThreads* pool : Pools())
    if (pool->Holds(texture)) pool->Finish();
}

// ---- The queue -------------------------------------------------------------------------

struct RasterThreads::Command {
  enum Kind { kBegin, kDraw, kClear } kind;
  // kBegin
  const PipelineSetup* setup;
  bool pretransformed;
  // kDraw
  D3DPRIMITIVETYPE type;
  UINT primitiveCount;
  const RasterVertex* vertices;
  const UINT* order;
  const BandSpan* bands;  // per primitive
  BandSpan drawBands;     // of all its primitives together
  // kClear
  ClearJob clear;
};

void* RasterThreads::Arena::Allocate(size_t bytes) {
  bytes = (bytes + 63) & ~size_t{63};
  while (current_ < blocks_.size() && offset_ + bytes > blocks_[current_].size) {
    ++current_;
    offset_ = 0;
  }
  if (current_ == blocks_.size()) {
    const size_t size = bytes > kArenaBlock ? bytes : kArenaBlock;
    // 64-byte alignment: vertices and set-ups are read with vector loads.
    std::unique_ptr<unsigned char[]> memory(new unsigned char[size + 64]);
    blocks_.push_back(Block{std::move(memory), size});
    offset_ = 0;
  }
  Block& block = blocks_[current_];
  unsigned char* base = block.bytes.get();
  base += (64 - reinterpret_cast<uintptr_t>(base) % 64) % 64;
  void* result = base + offset_;
  offset_ += bytes;
  used_ += bytes;
  return result;
}

void RasterThreads::Arena::Reset() {
  // Keep the memory a usual batch needs; drop what a very large one took.
  size_t kept = 0, total = 0;
  for (; kept < blocks_.size() && total < 4 * kArenaBlock; ++kept) total += blocks_[kept].size;
  blocks_.resize(kept);
  current_ = 0;
  offset_ = 0;
  used_ = 0;
}

RasterThreads::RasterThreads(int threads, int height, bool adapt)
    : commands_(new Command[kMaxCommands]),
      adapt_(adapt),
      activeWorkers_(std::max(threads, 1) - 1, std::max(threads, 1) - 1) {
  if (threads < 1) threads = 1;
  if (height < 1) height = 1;
  bandRows_ = threads == 1 ? kBandRowsAlone : kBandRows;
  bandCount_ = (height + bandRows_ - 1) / bandRows_;
  bands_.reset(new Band[static_cast<size_t>(bandCount_)]);
  workers_.reserve(static_cast<size_t>(threads));
  for (int i = 0; i < threads; ++i) {
    workers_.push_back(std::make_unique<Worker>());
    workers_.back()->index = i;
    // Each thread starts in a part of the target of its own.
    workers_.back()->firstBand = static_cast<int>(int64_t{i} * bandCount_ / threads);
  }
  ApplyActiveWorkers();
  idleMeter_.Sample();
  watchSeen_.resize(static_cast<size_t>(threads));
  watchMoved_.resize(static_cast<size_t>(threads));
  for (int i = 0; i + 1 < threads; ++i)
    workers_[static_cast<size_t>(i)]->thread = std::thread([this, i] { WorkerLoop(i); });
  std::lock_guard<std::mutex> lock(gPoolsMutex);
  Pools().push_back(this);
}

RasterThreads::~RasterThreads() {
  {
    std::lock_guard<std::mutex> lock(gPoolsMutex);
    std::vector<RasterThreads*>& pools = Pools();
    pools.erase(std::remove(pools.begin(), pools.end(), this), pools.end());
  }
  Finish();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    for (auto& worker : workers_) worker->wake.notify_one();
  }
  for (auto& worker : workers_)
    if (worker->thread.joinable()) worker->thread.join();
}

RasterThreads::Command* RasterThreads::Append() {
  Command* command = &commands_[recorded_++];
  return command;
}

void RasterThreads::Begin(const PipelineSetup& setup, bool pretransformed,
                          Texture* const* textures, int textureCount) {
  // Room for this command and the draw that follows it.
  if (recorded_ + 2 > kMaxCommands || arena_.used() > kMaxQueuedBytes) Finish();
  auto* copy = static_cast<PipelineSetup*>(arena_.Allocate(sizeof(PipelineSetup)));
  new (copy) PipelineSetup(setup);
  for (int i = 0; i < textureCount; ++i) {
    Texture* t = textures[i];
    if (!t) continue;
    // Textures of consecutive draws are mostly the same: look back a little.
    bool held = false;
    for (size_t k = held_.size(), n = 0; k > 0 && n < 8 && !held; --k, ++n)
      held = held_[k - 1] == t;
    if (held) continue;
    t->Bind();
    held_.push_back(t);
  }
  Command* c = Append();
  c->kind = Command::kBegin;
  c->setup = copy;
  c->pretransformed = pretransformed;
  pretransformed_ = pretransformed;
  viewportY_ = static_cast<float>(setup.viewportY);
  viewportHeight_ = static_cast<float>(setup.viewportHeight);
}

RasterThreads::BandSpan* RasterThreads::BandsOfPrimitives(D3DPRIMITIVETYPE type,
                                                          UINT primitiveCount,
                                                          const RasterVertex* vertices,
                                                          size_t vertexCount, const UINT* order) {
  // The row of each vertex on the screen, as the rasteriser projects it.
  // With every vertex in front of the eye (w > 0) clipping keeps a
  // primitive inside the projection of its corners, so their rows bound the
  // rows it covers; anything else may cover any row.
  vertexRows_.resize(vertexCount);
  for (size_t i = 0; i < vertexCount; ++i) {
    const float* f = vertices[i].f;
    float row;
    if (pretransformed_) {
      row = f[3] > 0.0f ? f[1] : NAN;
    } else {
      row = f[3] > 1e-30f ? viewportY_ + (1.0f - f[1] * (1.0f / f[3])) * 0.5f * viewportHeight_
                          : NAN;
    }
    vertexRows_[i] = row;
  }
  auto* spans = static_cast<BandSpan*>(arena_.Allocate(sizeof(BandSpan) * primitiveCount));
  drawBands_ = BandSpan{1, 0};
  const float lastRow = static_cast<float>(bandCount_ * bandRows_ - 1);
  for (UINT p = 0; p < primitiveCount; ++p) {
    UINT64 k[3];
    PrimitiveVertices(type, p, k);
    float top = INFINITY, bottom = -INFINITY;
    bool anywhere = false;
    for (int i = 0; i < 3; ++i) {
      const float row = vertexRows_[order ? order[k[i]] : k[i]];
      anywhere = anywhere || !std::isfinite(row);
      top = row < top ? row : top;
      bottom = row > bottom ? row : bottom;
    }
    // Two rows to spare for the rounding of projection and snapping.
    BandSpan& span = spans[p];
    top -= 2.0f;
    bottom += 2.0f;
    if (anywhere || top < 0.0f) top = 0.0f;
    if (anywhere || bottom > lastRow) bottom = lastRow;
    if (top > bottom) {
      span.first = 1;  // entirely above or below the target: no band
      span.last = 0;
      continue;
    }
    span.first = static_cast<uint16_t>(static_cast<int>(top) / bandRows_);
    span.last = static_cast<uint16_t>(static_cast<int>(bottom) / bandRows_);
    unpublishedWork_ += static_cast<size_t>(span.last - span.first + 1);
    if (drawBands_.first > drawBands_.last) {
      drawBands_ = span;
    } else {
      drawBands_.first = std::min(drawBands_.first, span.first);
      drawBands_.last = std::max(drawBands_.last, span.last);
    }
  }
  return spans;
}

void RasterThreads::Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const RasterVertex* vertices,
                         size_t vertexCount, const UINT* order, size_t orderCount) {
  // Begin has left room for this command, in the batch of its state.
  auto* v = static_cast<RasterVertex*>(arena_.Allocate(sizeof(RasterVertex) * vertexCount));
  std::memcpy(v, vertices, sizeof(RasterVertex) * vertexCount);
  UINT* o = nullptr;
  if (order) {
    o = static_cast<UINT*>(arena_.Allocate(sizeof(UINT) * orderCount));
    std::memcpy(o, order, sizeof(UINT) * orderCount);
  }
  Command* c = Append();
  c->kind = Command::kDraw;
  c->type = type;
  c->primitiveCount = primitiveCount;
  c->vertices = v;
  c->order = o;
  c->bands = BandsOfPrimitives(type, primitiveCount, vertices, vertexCount, order);
  c->drawBands = drawBands_;
  if (unpublishedWork_ >= kWakeWork) Publish(true);
}

void RasterThreads::Clear(const ClearJob& job) {
  if (recorded_ + 1 > kMaxCommands || arena_.used() > kMaxQueuedBytes) Finish();
  auto* rects = static_cast<D3DRECT*>(arena_.Allocate(sizeof(D3DRECT) * (job.rectCount + 1)));
  if (job.rectCount) std::memcpy(rects, job.rects, sizeof(D3DRECT) * job.rectCount);
  Command* c = Append();
  c->kind = Command::kClear;
  c->clear = job;
  c->clear.rects = rects;
  for (DWORD i = 0; i < job.rectCount; ++i)
    unpublishedWork_ += static_cast<size_t>((job.rects[i].y2 - 1) / bandRows_ -
                                            job.rects[i].y1 / bandRows_ + 1);
  if (unpublishedWork_ >= kWakeWork) Publish(true);
}

void RasterThreads::Publish(bool wake) {
  unpublishedWork_ = 0;
  const uint64_t end = batchStart_ + recorded_;
  if (published_.load() == end) return;
  published_.store(end);
  if (wake && sleeping_.load() > 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    WakeActive();
  }
}

void RasterThreads::ApplyActiveWorkers() {
  for (size_t w = 0; w + 1 < workers_.size(); ++w)
    workers_[w]->takesBands = activeWorkers_.takes(static_cast<int>(w));
  active_ = activeWorkers_.count();
}

void RasterThreads::WakeActive() {
  for (size_t w = 0; w + 1 < workers_.size(); ++w) {
    Worker& worker = *workers_[w];
    if (worker.takesBands.load() && worker.sleeping) worker.wake.notify_one();
  }
}

bool RasterThreads::AllDone(uint64_t end) const {
  for (int b = 0; b < bandCount_; ++b)
    if (bands_[static_cast<size_t>(b)].done.load() != end) return false;
  return true;
}

bool RasterThreads::AnyBandFree(uint64_t end) const {
  for (int b = 0; b < bandCount_; ++b) {
    const Band& band = bands_[static_cast<size_t>(b)];
    if (band.done.load() != end && band.holder.load() < 0) return true;
  }
  return false;
}

bool RasterThreads::WaitForBands(uint64_t end, std::chrono::nanoseconds* waited,
                                 int* stalledWorker) {
  using Clock = std::chrono::steady_clock;
  Worker& caller = *workers_.back();
  Clock::time_point start{};
  bool waiting = false, watching = false, stalled = false;
  for (;;) {
    // The calling thread draws every band nobody holds, then waits for the
    // bands still being drawn (a band a worker let go of is taken here).
    while (RunBands(caller, end)) {
    }
    if (AllDone(end)) {
      *waited = waiting ? Clock::now() - start : std::chrono::nanoseconds(0);
      return stalled;
    }
    const Clock::time_point now = Clock::now();
    if (!waiting) {
      waiting = true;
      start = now;
    }
    if (now - start < kSpin) {
      for (int i = 0; i < 64; ++i) _mm_pause();
      continue;
    }
    // Watch the workers that hold bands: one that makes no headway for
    // kStallTime has lost its processor.
    for (size_t w = 0; w < workers_.size(); ++w) {
      const uint32_t headway = workers_[w]->headway.load();
      if (!watching || headway != watchSeen_[w]) {
        watchSeen_[w] = headway;
        watchMoved_[w] = now;
      }
    }
    watching = true;
    for (int b = 0; b < bandCount_ && !stalled; ++b) {
      const int holder = bands_[static_cast<size_t>(b)].holder.load();
      stalled = holder >= 0 && now - watchMoved_[static_cast<size_t>(holder)] >= kStallTime;
      if (stalled) {
        ++stalls_;
        *stalledWorker = holder;
        lastStalledWorker_ = holder;
      }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    finishing_ = true;
    idle_.wait_for(lock, kWatchInterval, [&] { return AllDone(end) || AnyBandFree(end); });
    finishing_ = false;
  }
}

void RasterThreads::HoldWorker(int w) { workers_[static_cast<size_t>(w)]->held = true; }

bool RasterThreads::WorkerHolding(int w) const { return workers_[static_cast<size_t>(w)]->holding; }

void RasterThreads::ReleaseWorker(int w) { workers_[static_cast<size_t>(w)]->held = false; }

void RasterThreads::SetActiveWorkers(int count) {
  activeWorkers_.set(count);
  std::lock_guard<std::mutex> lock(mutex_);
  ApplyActiveWorkers();
  WakeActive();
}

void RasterThreads::Finish() {
  if (recorded_ == 0 && held_.empty()) return;
  Publish(unpublishedWork_ >= kWakeWork);
  const uint64_t end = batchStart_ + recorded_;
  std::chrono::nanoseconds waited{0};
  int stalledWorker = -1;
  const bool stalled = WaitForBands(end, &waited, &stalledWorker);
  if (recorded_ > 0) {
    ++flushes_;
    // The processor time the workers spent drawing since the last flush.
    uint64_t busy = 0;
    for (size_t w = 0; w + 1 < workers_.size(); ++w) busy += workers_[w]->busy.load();
    ActiveWorkers::Flush flush;
    flush.stalled = stalled;
    flush.stalledWorker = stalledWorker;
    flush.waited = waited;
    flush.workersDrew = std::chrono::nanoseconds(busy - busyAtFlush_);
    busyAtFlush_ = busy;
    if (adapt_ && workers_.size() > 1) {
      activeWorkers_.AfterFlush(flush, [this] { return idleMeter_.Sample() >= 1.0; });
      ApplyActiveWorkers();
    }
  }
  // Every band has run every command: the batch's memory is free.
  batchStart_ = end;
  recorded_ = 0;
  arena_.Reset();
  for (Texture* t : held_) t->Unbind();
  held_.clear();
}

uint64_t RasterThreads::pixelsWritten() const {
  uint64_t sum = 0;
  for (const auto& worker : workers_) sum += worker->rasterizer.pixelsWritten();
  return sum;
}

uint64_t RasterThreads::pixelsCovered() const {
  uint64_t sum = 0;
  for (const auto& worker : workers_) sum += worker->rasterizer.pixelsCovered();
  return sum;
}

// ---- The workers -----------------------------------------------------------------------

void RasterThreads::RunBand(Worker& worker, int band, uint64_t from, uint64_t to) {
  Band& b = bands_[static_cast<size_t>(band)];
  Rasterizer& r = worker.rasterizer;
  const int first = band * bandRows_, last = first + bandRows_ - 1;
  r.SetRowRange(first, last);
  // Only this thread writes its headway.
  auto moveOn = [&worker] {
    worker.headway.store(worker.headway.load(std::memory_order_relaxed) + 1,
                         std::memory_order_relaxed);
  };
  // Commands from..to belong to the current batch: Finish starts another
  // only once every band has run them all.
  const uint64_t start = batchStart_;
  for (uint64_t seq = from; seq < to; ++seq) {
    moveOn();
    const Command& c = commands_[static_cast<size_t>(seq - start)];
    switch (c.kind) {
      case Command::kBegin: b.state = seq; break;
      case Command::kDraw:
        // The state is set up only for draws that reach the band.
        if (band < c.drawBands.first || band > c.drawBands.last) break;
        if (worker.state != b.state) {
          const Command& begin = commands_[static_cast<size_t>(b.state - start)];
          r.Begin(*begin.setup, begin.pretransformed);
          worker.state = b.state;
        }
        Assemble(&r, c.type, c.primitiveCount, c.vertices, c.order, [&](UINT p) {
          const bool reaches = c.bands[p].first <= band && band <= c.bands[p].last;
          if (reaches) moveOn();
          return reaches;
        });
        break;
      case Command::kClear:
        RunClear(c.clear, [&](int y) { return y >= first && y <= last; });
        break;
    }
  }
  b.done.store(to);
}

bool RasterThreads::RunBands(Worker& worker, uint64_t available) {
  bool ran = false;
  const bool caller = &worker == workers_.back().get();
  uint64_t started = 0;
  for (int k = 0; k < bandCount_; ++k) {
    // A worker no longer among the active ones stops taking bands.
    if (!caller && !worker.takesBands.load(std::memory_order_relaxed)) break;
    int band = worker.firstBand + k;
    if (band >= bandCount_) band -= bandCount_;
    Band& b = bands_[static_cast<size_t>(band)];
    int free = -1;
    if (b.done.load() >= available || b.holder.load() >= 0 ||
        !b.holder.compare_exchange_strong(free, worker.index))
      continue;
    const uint64_t from = b.done.load();
    if (from < available) {
      if (worker.held.load()) {
        worker.holding = true;
        while (worker.held.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
        worker.holding = false;
      }
      if (!ran && !caller) started = ThreadProcessorTime();
      RunBand(worker, band, from, available);
      ran = true;
    }
    b.holder.store(-1);
  }
  if (ran && !caller)
    worker.busy.store(worker.busy.load(std::memory_order_relaxed) + (ThreadProcessorTime() - started),
                      std::memory_order_relaxed);
  if (ran && finishing_.load()) {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.notify_all();
  }
  return ran;
}

void RasterThreads::WorkerLoop(int index) {
  Worker& worker = *workers_[static_cast<size_t>(index)];
  auto active = [&] { return worker.takesBands.load(); };
  for (;;) {
    const uint64_t available = published_.load();
    if (active() && RunBands(worker, available)) continue;
    // Nothing to run: look for more for a moment, then sleep. A worker
    // that is not among the active ones sleeps at once.
    const auto spinUntil = std::chrono::steady_clock::now() + kSpin;
    while (active() && published_.load() == available &&
           std::chrono::steady_clock::now() < spinUntil)
      for (int i = 0; i < 64; ++i) _mm_pause();
    if (active() && published_.load() != available) continue;
    std::unique_lock<std::mutex> lock(mutex_);
    worker.sleeping = true;
    ++sleeping_;
    worker.wake.wait(lock, [&] { return stop_ || (active() && published_.load() != available); });
    worker.sleeping = false;
    --sleeping_;
    if (stop_) return;  // the destructor ran the queue to its end first
  }
}

}  // namespace d3d9
