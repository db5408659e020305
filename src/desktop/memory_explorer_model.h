#ifndef QUENZIL_DESKTOP_MEMORY_EXPLORER_MODEL_H_
#define QUENZIL_DESKTOP_MEMORY_EXPLORER_MODEL_H_

#include "desktop/explorer_model.h"
#include "host/memory/memory_host.h"

namespace qz::desktop {

// The explorer window over the in-memory host: one of its explorer windows,
// driven through the host's user-side calls. The window reads the host's own
// objects (not the add-in's decorated view).
class MemoryExplorerModel : public ExplorerModel {
 public:
  MemoryExplorerModel(host::memory::MemoryHost& host,
                      host::Ref<host::memory::MemoryExplorer> explorer);

  host::Ref<host::Application> application() override;
  host::Ref<host::Explorer> explorer() override;
  void ShowFolder(const host::Ref<host::MAPIFolder>& folder) override;
  void Select(const std::vector<int32_t>& positions) override;
  std::vector<int32_t> SelectedPositions() override;
  void Click(const host::Ref<host::CommandBarControl>& control) override;
  void CloseWindow() override;
  int32_t UnreadCount(const host::Ref<host::MAPIFolder>& folder) override;

 private:
  host::memory::MemoryHost& host_;
  host::Ref<host::memory::MemoryExplorer> explorer_;
};

}  // namespace qz::desktop

#endif  // QUENZIL_DESKTOP_MEMORY_EXPLORER_MODEL_H_
