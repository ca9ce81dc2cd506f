// A device reset as the render plug-in makes it on a focus change or
// Alt+Enter: every static texture is released, the device is reset, and
// every texture is created again from its file. 100 textures of mixed sizes
// and formats: block-compressed DDS from 1024 x 1024 down, and JPEG, PNG,
// TGA and BMP pictures. "Decoding" clears the decoded-image cache before
// each reset (every file is decoded again, as before the cache); "Cached"
// leaves it, so unchanged files are not decoded.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "d3d9/image_writer.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3dx9.h"
#include "platform/d3d9/d3dx9_image_cache.h"

namespace {

void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
    std::abort();
}

// A DXT1 or DXT5 file of size x size texels with random blocks.
std::vector<uint8_t> Dds(uint32_t size, bool dxt5, std::mt19937& random) {
  std::vector<uint8_t> file(128, 0);
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  file[0] = 'D';
  file[1] = 'D';
  file[2] = 'S';
  file[3] = ' ';
  put(4, 124);
  put(8, 0x1 | 0x2 | 0x4 | 0x1000);
  put(12, size);
  put(16, size);
  put(76, 32);
  put(80, 0x4);
  put(84, dxt5 ? D3DFMT_DXT5 : D3DFMT_DXT1);
  put(108, 0x1000);
  const size_t blocks = size_t{size / 4} * (size / 4);
  for (size_t i = 0; i < blocks * (dxt5 ? 16 : 8); ++i) file.push_back(static_cast<uint8_t>(random()));
  return file;
}

// A picture with smooth gradients and some noise, as RGB or RGBA bytes.
std::vector<uint8_t> Picture(int size, int comp, std::mt19937& random) {
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(size) * size * comp);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      pixels.push_back(static_cast<uint8_t>(x * 255 / size));
      pixels.push_back(static_cast<uint8_t>(y * 255 / size));
      pixels.push_back(static_cast<uint8_t>((x + y + static_cast<int>(random() % 16)) & 255));
      if (comp == 4) pixels.push_back(static_cast<uint8_t>(255 - (x * y) % 256));
    }
  return pixels;
}

struct Scene {
  std::string folder;
  std::vector<std::string> files;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  D3DPRESENT_PARAMETERS params = {};

  Scene() {
    folder = (std::filesystem::temp_directory_path() / ("mvd3dx9_reset_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    std::mt19937 random(7);
    // 2 x 1024, 8 x 512, 20 x 256, 30 x 128, 40 x 64.
    const struct {
      int count, size;
    } groups[] = {{2, 1024}, {8, 512}, {20, 256}, {30, 128}, {40, 64}};
    int n = 0;
    for (const auto& group : groups) {
      for (int i = 0; i < group.count; ++i, ++n) {
        const int kind = n % 5;
        std::string path = folder + "/texture" + std::to_string(n);
        if (group.size >= 512 || kind == 0) {
          path += ".dds";
          Save(path, Dds(static_cast<uint32_t>(group.size), n % 2 == 0, random));
        } else if (kind == 1) {
          path += ".jpg";
          Save(path, d3d9test::EncodeJpeg(group.size, group.size, Picture(group.size, 3, random), 85));
        } else if (kind == 2) {
          path += ".png";
          Save(path, d3d9test::EncodePng(group.size, group.size, 4, Picture(group.size, 4, random)));
        } else if (kind == 3) {
          path += ".tga";
          Save(path, d3d9test::EncodeTga(group.size, group.size, 4, Picture(group.size, 4, random), true));
        } else {
          path += ".bmp";
          Save(path, d3d9test::EncodeBmp(group.size, group.size, 3, Picture(group.size, 3, random)));
        }
        files.push_back(path);
      }
    }
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    params.BackBufferWidth = 800;
    params.BackBufferHeight = 600;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    if (!d3d || d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                  &params, &device) != D3D_OK)
      std::abort();
  }

  ~Scene() {
    device->Release();
    d3d->Release();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // Every texture released, the device reset, every texture loaded again.
  void Reset(std::vector<IDirect3DTexture9*>* textures) {
    for (IDirect3DTexture9*& texture : *textures) {
      if (texture) while (texture->Release() > 0) {}
      texture = nullptr;
    }
    if (device->Reset(&params) != D3D_OK) std::abort();
    textures->resize(files.size());
    for (size_t i = 0; i < files.size(); ++i)
      if (D3DXCreateTextureFromFileA(device, files[i].c_str(), &(*textures)[i]) != D3D_OK) std::abort();
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void Run(benchmark::State& state, bool cached) {
  Scene& scene = TheScene();
  std::vector<IDirect3DTexture9*> textures;
  d3dx::ImageCache& cache = d3dx::ImageCache::Instance();
  cache.Clear();
  scene.Reset(&textures);  // the first load decodes in both cases
  const uint64_t decodesBefore = cache.DecodeCount();
  for (auto _ : state) {
    if (!cached) cache.Clear();
    scene.Reset(&textures);
  }
  state.counters["decodes_per_reset"] =
      static_cast<double>(cache.DecodeCount() - decodesBefore) / static_cast<double>(state.iterations());
  for (IDirect3DTexture9* texture : textures)
    if (texture) while (texture->Release() > 0) {}
}

void BM_ResetDecoding(benchmark::State& state) { Run(state, false); }
void BM_ResetCached(benchmark::State& state) { Run(state, true); }

BENCHMARK(BM_ResetDecoding)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_ResetCached)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
