#ifndef QUENZIL_PLATFORM_SHELL_H_
#define QUENZIL_PLATFORM_SHELL_H_

#include <string>
#include <string_view>
#include <vector>

namespace qz {

// The system shell's "Open" of an address (a web page, a file).
class Shell {
 public:
  virtual ~Shell() = default;
  // Asks the desktop to open `address`. The outcome is not reported.
  virtual void Open(std::string_view address) = 0;
};

// Runs the desktop's opener (xdg-open) with the address as its one argument,
// never through a command interpreter, and does not wait for it.
class DesktopShell : public Shell {
 public:
  explicit DesktopShell(std::string opener = "xdg-open") : opener_(std::move(opener)) {}
  void Open(std::string_view address) override;

 private:
  std::string opener_;
};

// Records what was opened, for tests.
class RecordingShell : public Shell {
 public:
  void Open(std::string_view address) override { opened.emplace_back(address); }
  std::vector<std::string> opened;
};

}  // namespace qz

#endif  // QUENZIL_PLATFORM_SHELL_H_
