// Rasterisation on several threads for the software device.
//
// The device records what it hands the rasteriser (the pipeline state of
// each draw, its clip-space vertices, and clears) into a queue, and a pool
// of persistent worker threads runs the queue as it fills. The target is cut
// into bands of rows; a worker takes a band that has commands left, runs
// them in submission order on that band's rows only, and lets it go, so
// every pixel sees the same operations in the same order as with one
// thread: the pictures are byte-identical for every thread count. Taking
// bands as they come keeps every thread busy even when some of the
// machine's processors are taken by other work. The calling thread shades
// vertices while the workers draw and joins them when it waits.
//
// A worker that loses its processor (the machine is busy with other work)
// while it draws a band holds that band, and a flush must wait for it. The
// calling thread watches for that as it waits: when a band's worker makes
// no headway for a while and the calling thread waited longer than the
// processor time the workers spent drawing since the last flush (alone it
// would have been done sooner), fewer workers take bands from then on (half
// as many, and never the one that stalled: a thread that lost its processor
// is the one most likely to lose it again). A stall that cost less than the
// workers saved changes nothing:
// on a busy machine the workers still draw most of the frame. One more
// worker is tried after a stretch of flushes without a stall that held the
// frame, and only when the machine left at least a processor idle
// meanwhile; the stretch doubles each time the added worker soon holds a
// frame in turn. Every worker takes bands at first.
//
// The number of threads is taken from the machine; the environment variable
// D3D9_RASTER_THREADS (a number from 1 up) or SetRasterThreads overrides it.
// With one thread the calling thread runs the queue itself at each flush,
// band after band: every command on one band's rows, then the next band,
// so that the rows being drawn stay in the processor's cache instead of
// each draw sweeping the whole target.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/d3d9/d3d9_raster.h"
#include "platform/d3d9/d3d9_resources.h"

namespace d3d9 {

// Threads a device made from now on rasterises with: 0 returns to the
// automatic choice (the environment variable, else one per processor).
// Process-wide, for tests and measurements. A count set here is kept as it
// is: every worker always takes bands (see RasterThreads on adapting).
void SetRasterThreads(int threads);
bool RasterThreadsSet();
// The thread count a device made now would use (at least 1).
int RasterThreadCount();
// Devices made from now on draw every primitive at once on the calling
// thread, with no queue and no bands: the simplest path, which the tests
// compare the others with. Off by default. Process-wide.
void SetImmediateDrawing(bool immediate);
bool ImmediateDrawing();

// Hands the primitives of a draw to a rasteriser, in the order the
// primitive type assembles them from the shaded vertices (order maps the
// k-th vertex of the draw to its place in vertices; null for "as stored").
void AssemblePrimitives(Rasterizer* rasterizer, D3DPRIMITIVETYPE type, UINT primitiveCount,
                        const RasterVertex* vertices, const UINT* order);

// A clear of the colour and/or depth of a target, limited to rectangles
// that lie inside the target and are not empty.
struct ClearJob {
  uint32_t* color = nullptr;  // null: colour untouched
  void* depth = nullptr;      // null: depth untouched
  int depthBytes = 4;         // bytes of one stored depth value: 2 or 4
  int width = 0;              // pixels per row of both
  uint32_t colorValue = 0;
  uint32_t depthValue = 0;
  const D3DRECT* rects = nullptr;
  DWORD rectCount = 0;
};

// Clears the rows y of a job for which owns(y) is true.
template <class Owns>
void RunClear(const ClearJob& job, Owns owns) {
  const size_t width = static_cast<size_t>(job.width);
  for (DWORD i = 0; i < job.rectCount; ++i) {
    const D3DRECT& r = job.rects[i];
    const size_t x1 = static_cast<size_t>(r.x1), x2 = static_cast<size_t>(r.x2);
    for (LONG y = r.y1; y < r.y2; ++y) {
      if (!owns(static_cast<int>(y))) continue;
      const size_t row = static_cast<size_t>(y) * width;
      if (job.color) std::fill(job.color + row + x1, job.color + row + x2, job.colorValue);
      if (job.depth && job.depthBytes == 2) {
        uint16_t* d = static_cast<uint16_t*>(job.depth) + row;
        std::fill(d + x1, d + x2, static_cast<uint16_t>(job.depthValue));
      } else if (job.depth) {
        uint32_t* d = static_cast<uint32_t*>(job.depth) + row;
        std::fill(d + x1, d + x2, job.depthValue);
      }
    }
  }
}

// How many workers take bands, and which (see above): half as many after a
// flush that a worker making no headway held up longer than the workers
// saved, the stalled worker put last in line so that it is the one left
// out; one more after a calm stretch of flushes, if the machine left a
// processor idle, the worker left out longest first; a stretch that doubles
// (up to a limit) when an added worker soon holds a flush up and halves
// (down to its first length) when one lasts.
class ActiveWorkers {
 public:
  static constexpr uint64_t kFirstStretch = 32;
  static constexpr uint64_t kLongestStretch = 4096;

  // What a flush that ran commands saw.
  struct Flush {
    bool stalled = false;  // it waited for a worker making no headway
    int stalledWorker = -1;  // that worker's index, -1 when unknown
    // How long the calling thread waited for bands others held, and the
    // processor time the workers spent drawing since the last flush.
    std::chrono::nanoseconds waited{0}, workersDrew{0};
  };

  // most: the workers there are (indices 0 to most - 1, in that order in
  // line); first: how many take bands at first.
  ActiveWorkers(int most, int first) : most_(most), count_(first < most ? first : most) {
    for (int w = 0; w < most; ++w) line_.push_back(w);
  }
  int count() const { return count_; }
  void set(int count) { count_ = count < 0 ? 0 : (count > most_ ? most_ : count); }
  uint64_t stretch() const { return stretch_; }
  // Whether worker w takes bands: it is among the first count() in line.
  bool takes(int w) const {
    const auto at = std::find(line_.begin(), line_.end(), w);
    return at != line_.end() && at - line_.begin() < count_;
  }

  // After a flush that ran commands; processorIdle() (asked only when one
  // more worker would be tried, at most every kFirstStretch flushes) tells
  // whether the machine left a processor idle lately.
  template <class ProcessorIdle>
  void AfterFlush(const Flush& flush, ProcessorIdle processorIdle) {
    ++flushes_;
    // The calling thread alone would have drawn what the workers drew: a
    // stall that cost less than that still left the flush sooner done.
    if (flush.stalled && flush.waited > flush.workersDrew) {
      if (tryingMore_) stretch_ = stretch_ * 2 < kLongestStretch ? stretch_ * 2 : kLongestStretch;
      tryingMore_ = false;
      const auto stalled = std::find(line_.begin(), line_.end(), flush.stalledWorker);
      if (stalled != line_.end()) std::rotate(stalled, stalled + 1, line_.end());
      count_ /= 2;
      calmSince_ = flushes_;
      return;
    }
    if (flushes_ - calmSince_ < stretch_) return;
    if (tryingMore_) stretch_ = stretch_ / 2 > kFirstStretch ? stretch_ / 2 : kFirstStretch;
    tryingMore_ = false;
    if (count_ >= most_) {
      calmSince_ = flushes_;
      return;
    }
    if (flushes_ - idleLookedAt_ < kFirstStretch) return;
    idleLookedAt_ = flushes_;
    if (!processorIdle()) return;
    ++count_;
    tryingMore_ = true;
    calmSince_ = flushes_;
  }

 private:
  int most_;
  int count_;
  std::vector<int> line_;  // worker indices; the first count_ take bands
  uint64_t flushes_ = 0;
  uint64_t calmSince_ = 0;     // flush of the last stall or added worker
  uint64_t idleLookedAt_ = 0;  // flush at which processorIdle was last asked
  uint64_t stretch_ = kFirstStretch;
  bool tryingMore_ = false;    // a worker was added and has not stalled yet
};

class RasterThreads {
 public:
  // The calling thread and threads - 1 workers (none for threads 1),
  // drawing into targets of at most height rows. With adapt false every
  // worker always takes bands (a thread count a test asked for).
  RasterThreads(int threads, int height, bool adapt = true);
  // Finishes the queue and stops the workers.
  ~RasterThreads();
  RasterThreads(const RasterThreads&) = delete;
  RasterThreads& operator=(const RasterThreads&) = delete;

  int threads() const { return static_cast<int>(workers_.size()); }

  // Recording, from the device's thread. The state of the draws that
  // follow; the textures it samples are held (through their hidden count)
  // until the queue has run.
  void Begin(const PipelineSetup& setup, bool pretransformed, Texture* const* textures,
             int textureCount);
  // One draw: vertexCount shaded vertices and, unless null, the vertex
  // order of the primitives (see AssemblePrimitives). Both are copied.
  void Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const RasterVertex* vertices,
            size_t vertexCount, const UINT* order, size_t orderCount);
  // A clear; the rectangles are copied.
  void Clear(const ClearJob& job);

  // Runs everything queued and waits for it: afterwards the target, the
  // depth buffer and the counters are up to date and no worker touches any
  // memory until the next command.
  void Finish();

  // Whether a queued draw samples the texture.
  bool Holds(const Texture* texture) const {
    return std::find(held_.begin(), held_.end(), texture) != held_.end();
  }
  // Flushes that ran commands, since construction.
  uint64_t flushes() const { return flushes_; }

  // Totals over the threads; valid after Finish.
  uint64_t pixelsWritten() const;
  uint64_t pixelsCovered() const;

  // Workers that take bands now (threads() - 1 at most), whether worker w
  // is one of them, and flushes that waited for a worker that made no
  // headway, since construction.
  int activeWorkers() const { return active_.load(); }
  bool WorkerTakesBands(int w) const { return workers_[static_cast<size_t>(w)]->takesBands.load(); }
  uint64_t stalls() const { return stalls_.load(); }
  // The worker the last stall waited for; -1 before any.
  int lastStalledWorker() const { return lastStalledWorker_.load(); }
  // For tests: the next band worker w takes is held (the worker makes no
  // headway while WorkerHolding(w)) until ReleaseWorker(w); and the number
  // of workers that take bands, as stalls and calm stretches set it.
  void HoldWorker(int w);
  bool WorkerHolding(int w) const;
  void ReleaseWorker(int w);
  void SetActiveWorkers(int count);

 private:
  struct Command;
  // The bands a primitive may cover, first to last (none when first > last).
  struct BandSpan {
    uint16_t first, last;
  };
  struct Worker {
    Rasterizer rasterizer;
    uint64_t state = ~uint64_t{0};  // the Begin command its rasteriser holds
    int index = 0;                  // in workers_
    int firstBand = 0;              // where it starts looking for work
    std::thread thread;             // none for the calling thread's slot
    // Counts up as it draws: the waiting thread sees whether it moves on.
    alignas(64) std::atomic<uint32_t> headway{0};
    // Processor time spent drawing bands, in nanoseconds.
    std::atomic<uint64_t> busy{0};
    std::atomic<bool> takesBands{false};  // one of the active workers
    std::atomic<bool> held{false};     // HoldWorker
    std::atomic<bool> holding{false};  // stopped by it with a band
    std::condition_variable wake;   // it waits here for commands (with mutex_)
    bool sleeping = false;          // it waits on wake (guarded by mutex_)
  };
  struct alignas(64) Band {
    std::atomic<uint64_t> done{0};    // commands run on its rows (a sequence number)
    std::atomic<int> holder{-1};      // the worker running its commands, or -1
    uint64_t state = ~uint64_t{0};    // its last Begin command
  };
  // Bump allocation in blocks that never move while the queue runs.
  class Arena {
   public:
    void* Allocate(size_t bytes);
    // Forgets every allocation; keeps some memory for reuse.
    void Reset();
    size_t used() const { return used_; }

   private:
    struct Block {
      std::unique_ptr<unsigned char[]> bytes;
      size_t size;
    };
    std::vector<Block> blocks_;
    size_t current_ = 0;  // block allocations come from
    size_t offset_ = 0;   // first free byte in it
    size_t used_ = 0;
  };

  Command* Append();
  // Lets the workers run what is recorded; wakes sleeping ones if asked.
  void Publish(bool wake);
  // Runs commands up to available on bands nobody else holds; false when
  // there were none to run.
  bool RunBands(Worker& worker, uint64_t available);
  void RunBand(Worker& worker, int band, uint64_t from, uint64_t to);
  bool AllDone(uint64_t end) const;
  // Waits until every band has run the commands up to end; true when a
  // worker holding a band made no headway for a while meanwhile (its index
  // in *stalledWorker). *waited: how long the calling thread waited, having
  // no band left to draw.
  bool WaitForBands(uint64_t end, std::chrono::nanoseconds* waited, int* stalledWorker);
  // A band with commands left before end that nobody holds.
  bool AnyBandFree(uint64_t end) const;
  // Tells the workers which of them take bands, as activeWorkers_ says.
  void ApplyActiveWorkers();
  // Wakes the sleeping workers that may take bands (with mutex_ held).
  void WakeActive();
  // The bands of each primitive of a draw, in the batch's memory.
  BandSpan* BandsOfPrimitives(D3DPRIMITIVETYPE type, UINT primitiveCount,
                              const RasterVertex* vertices, size_t vertexCount,
                              const UINT* order);
  void WorkerLoop(int index);

  std::vector<std::unique_ptr<Worker>> workers_;  // the last one is the caller's
  int bandRows_ = 0;
  int bandCount_ = 0;
  std::unique_ptr<Band[]> bands_;
  std::unique_ptr<Command[]> commands_;  // the current batch
  Arena arena_;
  size_t recorded_ = 0;            // commands of the batch recorded
  uint64_t batchStart_ = 0;        // sequence number of commands_[0]
  std::atomic<uint64_t> published_{0};  // commands workers may run (sequence)
  size_t unpublishedWork_ = 0;     // bands reached by what is not yet published
  std::vector<Texture*> held_;     // textures bound until the batch has run
  // Of the last Begin: what places vertices on the screen's rows.
  bool pretransformed_ = false;
  float viewportY_ = 0.0f, viewportHeight_ = 0.0f;
  std::vector<float> vertexRows_;  // per vertex of a draw: its row, or NaN: anywhere
  BandSpan drawBands_ = {1, 0};    // of the draw being recorded

  // Adapting the workers that take bands (see the top of this file).
  const bool adapt_;
  ActiveWorkers activeWorkers_;
  std::atomic<int> active_{0};     // activeWorkers_.count()
  std::atomic<uint64_t> stalls_{0};
  std::atomic<int> lastStalledWorker_{-1};
  uint64_t flushes_ = 0;           // Finish calls that ran commands
  uint64_t busyAtFlush_ = 0;       // the workers' busy times added up at the last flush
  // Processors the machine left idle between two looks (from the system's
  // counts; very many when they cannot be read).
  class IdleMeter {
   public:
    double Sample();

   private:
    uint64_t total_ = 0, idle_ = 0;
  };
  IdleMeter idleMeter_;
  // Of a waiting flush: each worker's headway when last seen, and when it
  // last changed.
  std::vector<uint32_t> watchSeen_;
  std::vector<std::chrono::steady_clock::time_point> watchMoved_;

  std::mutex mutex_;
  std::condition_variable idle_;   // Finish waits here for the workers
  std::atomic<int> sleeping_{0};       // workers waiting for commands
  std::atomic<bool> finishing_{false};  // Finish waits on idle_
  bool stop_ = false;
};

}  // namespace d3d9
