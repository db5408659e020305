#ifndef QUENZIL_DESKTOP_MEMORY_DESKTOP_HOST_H_
#define QUENZIL_DESKTOP_MEMORY_DESKTOP_HOST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "desktop/desktop_host.h"
#include "desktop/memory_explorer_model.h"
#include "host/memory/memory_host.h"
#include "host/memory/sample_mailbox.h"

namespace qz::desktop {

// The in-memory host as the program's mail client: the standard mailbox
// ("Personal Folders" with Inbox, Deleted Items, Sent Items, Contacts,
// Calendar) in one explorer window showing the Inbox. Nothing is kept after
// the program ends, so every run starts from the same mailbox.
class MemoryDesktopHost : public DesktopHost {
 public:
  struct Options {
    // The sample messages in the Inbox and the sample contacts in Contacts.
    bool sample_mail = true;
    // That many generated messages delivered to the Inbox after the samples
    // (for large folders): plain mail, one in `junk_every` of them junk-like,
    // every second one unread.
    int32_t generated_messages = 0;
    int32_t junk_every = 10;
  };

  explicit MemoryDesktopHost(const Options& options);
  MemoryDesktopHost() : MemoryDesktopHost(Options{}) {}
  ~MemoryDesktopHost() override;

  host::AddInHost& mail_client() override { return host_; }
  ExplorerModel& explorer_model() override { return *model_; }
  std::string Description() const override;

  // The mail server delivers the next sample message into the Inbox, as
  // delivery does: NewMail, then the Inbox's ItemAdd (where a loaded add-in
  // judges it). The samples repeat once all were delivered.
  void DeliverNextSample();

  host::memory::MemoryHost& memory_host() { return host_; }
  const host::memory::StandardFolders& folders() const { return folders_; }

 private:
  host::memory::MemoryHost host_;
  host::memory::StandardFolders folders_;
  std::unique_ptr<MemoryExplorerModel> model_;
  size_t next_sample_ = 0;
};

// The message the generator makes as number `n` (from 0) of a large folder.
host::memory::MailMessage GeneratedMessage(int32_t n, int32_t junk_every);

}  // namespace qz::desktop

#endif  // QUENZIL_DESKTOP_MEMORY_DESKTOP_HOST_H_
