// A fresh folder under the system's temporary folder for one test, removed
// with everything in it when the object dies. The one temporary-folder
// helper of the test suites.
//
//   mvtest::TempFolder dir("mv_maths");
//   ASSERT_TRUE(dir.Made());
//   std::ofstream(dir / "file.bin") << ...;
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace mvtest {

class TempFolder {
public:
  // A new folder named prefix followed by six random characters; Path() is
  // empty when none could be made.
  explicit TempFolder(const std::string& prefix = "mvtest") {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    const std::string pattern = (base / (prefix + "_XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) path_ = buffer.data();
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool Made() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  // The path of a file or folder inside, joined with "/".
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
  std::string path_;
};

}  // namespace mvtest
