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
// The number of threads is taken from the machine; the environment variable
// D3D9_RASTER_THREADS (a number from 1 up) or SetRasterThreads overrides it.
// With one thread the device draws on the calling thread with no queue.
#pragma once

#include <algorithm>
#include <atomic>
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
// Process-wide, for tests and measurements.
void SetRasterThreads(int threads);
// The thread count a device made now would use (at least 1).
int RasterThreadCount();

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

class RasterThreads {
 public:
  // threads >= 2: the calling thread and threads - 1 workers, drawing into
  // targets of at most height rows.
  RasterThreads(int threads, int height);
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

  // Totals over the threads; valid after Finish.
  uint64_t pixelsWritten() const;
  uint64_t pixelsCovered() const;

 private:
  struct Command;
  // The bands a primitive may cover, first to last (none when first > last).
  struct BandSpan {
    uint16_t first, last;
  };
  struct Worker {
    Rasterizer rasterizer;
    uint64_t state = ~uint64_t{0};  // the Begin command its rasteriser holds
    int firstBand = 0;              // where it starts looking for work
    std::thread thread;             // none for the calling thread's slot
  };
  struct alignas(64) Band {
    std::atomic<uint64_t> done{0};    // commands run on its rows (a sequence number)
    std::atomic<bool> taken{false};   // a thread is running its commands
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
  // The bands of each primitive of a draw, in the batch's memory.
  BandSpan* BandsOfPrimitives(D3DPRIMITIVETYPE type, UINT primitiveCount,
                              const RasterVertex* vertices, size_t vertexCount,
                              const UINT* order);
  void WorkerLoop(int index);

  std::vector<std::unique_ptr<Worker>> workers_;  // the last one is the caller's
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

  std::mutex mutex_;
  std::condition_variable wake_;   // workers wait here for commands
  std::condition_variable idle_;   // Finish waits here for the workers
  std::atomic<int> sleeping_{0};       // workers waiting on wake_
  std::atomic<bool> finishing_{false};  // Finish waits on idle_
  bool stop_ = false;
};

}  // namespace d3d9
