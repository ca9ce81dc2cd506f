// Writing objects to archive bytes and reading them back, for the
// world-object tests. Streams carry the "GINF" header with the engine's
// version, as save games do.
#pragma once

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/MvBin.h"
#include "core/mvRuntime.h"

namespace worldtest {

// The bytes that write() streams after the header "GINF" and the version.
inline std::string SaveToBytes(const std::string& path, const std::function<void(MvBin&)>& write,
                               int32_t version = static_cast<int32_t>(GEngineVer)) {
  {
    MvBin bin{MvStringT<char>(path.c_str())};
    char tag[4] = {'G', 'I', 'N', 'F'};
    bin.Stream(tag, 1, 4);
    bin << version;
    write(bin);
    bin.Close();
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Loads bytes (header included) through read(); returns whether the stream
// stayed free of errors.
inline bool LoadFromBytes(const std::string& path, const std::string& bytes,
                          const std::function<void(MvBin&)>& read) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  MvBin bin;
  bin.Loading(false);
  if (!bin.Open(path.c_str(), 0)) return false;
  read(bin);
  const bool ok = bin.IsOK();
  bin.Close();
  return ok;
}

}  // namespace worldtest
