#ifndef QUENZIL_TESTS_SUPPORT_TEMP_FOLDER_H_
#define QUENZIL_TESTS_SUPPORT_TEMP_FOLDER_H_

#include <string>

namespace qz::test {

// A new, empty folder of its own for one test, removed with everything in it
// when the object goes. It is made under $TMPDIR when that is set, otherwise
// in the build folder's "tmp" folder, never among the sources.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's full path, without a separator at the end.
  const std::string& path() const { return path_; }
  // The path with the separator at the end, as DataFolder holds it.
  std::string folder() const { return path_ + "/"; }
  // path() + "/" + name.
  std::string File(const std::string& name) const { return folder() + name; }
  std::string operator/(const std::string& name) const { return File(name); }

 private:
  std::string path_;
};

}  // namespace qz::test

#endif  // QUENZIL_TESTS_SUPPORT_TEMP_FOLDER_H_
