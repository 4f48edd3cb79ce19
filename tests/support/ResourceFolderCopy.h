#pragma once
// A copy of the shipped resources in a temporary folder of its own, for tests that break, cut
// short or remove authored files and point a world's resources at the result. Removed with the
// object.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace testsupport {

class ResourceFolderCopy {
 public:
  explicit ResourceFolderCopy(const std::string& tag)
      : root_(std::filesystem::temp_directory_path() /
              ("orvelle-resources-" + tag + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(root_);
    std::filesystem::copy(ORVELLE_TEST_RESOURCES_DIR, root_, std::filesystem::copy_options::recursive);
  }
  ~ResourceFolderCopy() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ResourceFolderCopy(const ResourceFolderCopy&) = delete;
  ResourceFolderCopy& operator=(const ResourceFolderCopy&) = delete;

  std::string Path() const { return root_.string(); }
  // `relative` is a file name under the folder, such as "Spells/Blink.json".
  void Write(const std::string& relative, std::string_view bytes) const {
    std::ofstream out(root_ / relative, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Keeps only the first half of the file, as a write cut short would.
  void Truncate(const std::string& relative) const {
    const auto size = std::filesystem::file_size(root_ / relative);
    std::filesystem::resize_file(root_ / relative, size / 2);
  }
  void Remove(const std::string& relative) const { std::filesystem::remove(root_ / relative); }

 private:
  std::filesystem::path root_;
};

}  // namespace testsupport
