/*
 * Fills an in-memory mailbox at construction and then serves as the program's mail client. The
 * folders come first, then the samples, then the generated messages, and last the model over the
 * layout's explorer, so the model starts on a filled Inbox. DeliverNextSample adds mail later,
 * going round the same samples.
 */
#include "desktop/memory_desktop_host.h"

#include <string>

#include "platform/text.h"

namespace qz::desktop {

using host::memory::MailMessage;

namespace {

// Junk-like subjects of generated messages: enough phrases that the
// shipped phrase table judges them junk.
constexpr const char* kJunkSubjects[] = {
    "Win big at the online casino tonight",
    "Make money fast working from home",
    "Free gift card for you, claim now",
    "Lower your credit card debt today",
};
constexpr const char* kPlainSubjects[] = {
    "Minutes of the project meeting", "Lunch on Thursday?", "Your order has shipped",
    "Photos from the weekend",        "Re: budget figures",
};

}  // namespace

// The result depends only on `n` and `junk_every`, so a large folder is the same on every run.
// With junk_every 10, n = 9 is junk (9 % 10 == 9), takes subject 9 % 4 = 1, is numbered 10 and
// counts as read. A junk_every of 0 or less makes no junk.
MailMessage GeneratedMessage(int32_t n, int32_t junk_every) {
  MailMessage m;
  std::string number = Decimal(n + 1);
  bool junk = junk_every > 0 && n % junk_every == junk_every - 1;
  if (junk) {
    m.subject = kJunkSubjects[n % std::size(kJunkSubjects)];
    m.body =
        "Act now! This limited time offer is only for you. Click here to claim your prize. "
        "Message " +
        number + ".";
    m.sender_name = "Prize Desk " + number;
    m.sender_address = "offers" + number + "@bulk-mail.example";
  } else {
    m.subject = std::string(kPlainSubjects[n % std::size(kPlainSubjects)]) + " (" + number + ")";
    m.body = "Hello,\r\n\r\nthis is message " + number + " of a large folder.\r\n\r\nRegards";
    // Name and address use the same remainder, so each colleague keeps one address: n = 0 and n =
    // 97 both come from Colleague 1.
    m.sender_name = "Colleague " + Decimal(n % 97 + 1);
    m.sender_address = "colleague" + Decimal(n % 97 + 1) + "@example.org";
  }
  m.unread = n % 2 == 0;
  return m;
}

MemoryDesktopHost::MemoryDesktopHost(const Options& options) {
  folders_ = host::memory::BuildStandardLayout(host_);
  if (options.sample_mail) {
    host::memory::DeliverSampleMessages(folders_.inbox);
    host::memory::AddSampleContacts(folders_.contacts);
  }
  for (int32_t n = 0; n < options.generated_messages; ++n) {
    folders_.inbox->Deliver(GeneratedMessage(n, options.junk_every));
  }
  model_ = std::make_unique<MemoryExplorerModel>(host_, folders_.explorer);
}

// Shut down here, while host_ and model_ still exist; in the base class's destructor they would be
// gone.
MemoryDesktopHost::~MemoryDesktopHost() { ShutDown(); }

std::string MemoryDesktopHost::Description() const { return "Demo mailbox (kept in memory)"; }

void MemoryDesktopHost::DeliverNextSample() {
  const auto& samples = host::memory::SampleMessages();
  if (samples.empty()) return;
  const MailMessage& message = samples[next_sample_ % samples.size()].message;
  ++next_sample_;
  host_.RaiseNewMail();
  folders_.inbox->Deliver(message);
}

}  // namespace qz::desktop
