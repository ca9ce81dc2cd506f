/*
 * Builds every texture, font sheet and sound in the media lists and writes them below the media
 * folder. It first checks that the fonts open, then wraps each list entry in a Job closure that
 * returns its files as bytes. Three threads claim jobs through a shared atomic counter, each with
 * its own Typefaces. Only after all threads join are the files written, in job order, so the first
 * error reported is the first in list order and earlier files remain on disk.
 */
#include "tools/mediagen/Generator.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "tools/mediagen/ImageFiles.h"
#include "tools/mediagen/MediaList.h"

namespace mediagen {

namespace {

// Files a job makes: name (as the game writes it) and contents.
using Files = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// A failure to create the directories is not checked here; a missing directory makes the open fail
// and the stream check report it. Bytes are counted only after a successful write.
bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, GenerateResult* result) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    result->ok = false;
    result->error = "cannot write " + path.string();
    return false;
  }
  result->bytes += bytes.size();
  return true;
}

}  // namespace

GenerateResult Generate(const std::string& mediaDir, const std::string& fontDir) {
  GenerateResult result;
  const std::filesystem::path root(mediaDir);
  {
    // Opened only to check the fonts and closed at the end of this block; each worker opens its
    // own.
    Typefaces faces(fontDir);
    if (!faces.serifBold.Valid() || !faces.serifItalic.Valid()) {
      result.ok = false;
      result.error = "cannot read the DejaVu fonts in " + fontDir;
      return result;
    }
  }

  // Every job makes one or two files. Jobs are independent: a few workers
  // run them, each with its own typefaces (FreeType faces are not shared
  // between threads); the bytes do not depend on which worker made them.
  enum class Kind { Texture, Font, Sound };
  struct Job {
    Kind kind;
    std::function<Files(Typefaces&)> run;
  };
  std::vector<Job> jobs;
  for (const TextureEntry& entry : TextureList()) {
    // The entry is captured by value, so each closure carries its own copy to whichever worker
    // runs it.
    jobs.push_back({Kind::Texture, [entry](Typefaces& faces) {
                      Canvas canvas(entry.width, entry.height);
                      entry.draw(canvas, faces);
                      return Files{{entry.name, EncodeImage(canvas, entry.name)}};
                    }});
  }
  for (const FontEntry& font : FontList()) {
    jobs.push_back({Kind::Font, [font, fontDir](Typefaces&) {
                      TextFace face(fontDir + font.fontFile);
                      // An unreadable font yields one empty file, which the write loop turns into
                      // a "cannot make" error.
                      if (!face.Valid()) return Files{{font.sheet, {}}};
                      // Transparent white, so filtering at glyph edges never darkens them.
                      Canvas sheet(kFontCells * kFontCell, kFontCells * kFontCell, Rgba{1, 1, 1, 0});
                      const std::vector<uint16_t> widths = RenderFontSheet(face, font.pixelSize, &sheet);
                      // The sheet is always encoded as TGA regardless of its name, and its widths
                      // go to the file named by WidthFileName.
                      return Files{{font.sheet, EncodeTga(sheet)}, {WidthFileName(font.sheet), EncodeWidths(widths)}};
                    }});
  }
  for (const SoundEntry& entry : SoundList())
    jobs.push_back({Kind::Sound, [entry](Typefaces&) { return Files{{entry.name, EncodeWav(entry.make())}}; }});

  // Each job fills only its own slot of made, so the counter is the only shared state the workers
  // change.
  std::vector<Files> made(jobs.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (int k = 0; k < 3; ++k) {
    workers.emplace_back([&] {
      Typefaces own(fontDir);
      // next++ hands each index to exactly one worker; a worker stops once its index is past the
      // end.
      for (size_t i = next++; i < jobs.size(); i = next++) made[i] = jobs[i].run(own);
    });
  }
  for (std::thread& worker : workers) worker.join();

  // Writing happens in job order after all workers finish, so the output and the reported error do
  // not depend on thread timing; the first empty file stops the run.
  for (size_t i = 0; i < jobs.size(); ++i) {
    for (const auto& file : made[i]) {
      if (file.second.empty()) {
        result.ok = false;
        result.error = "cannot make " + file.first;
        return result;
      }
      if (!WriteFile(root / LocalPath(file.first), file.second, &result)) return result;
    }
    switch (jobs[i].kind) {
      case Kind::Texture: ++result.textures; break;
      case Kind::Font: ++result.fonts; break;
      case Kind::Sound: ++result.sounds; break;
    }
  }
  return result;
}

}  // namespace mediagen
