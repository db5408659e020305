#ifndef QUENZIL_HOST_COMPONENTS_H_
#define QUENZIL_HOST_COMPONENTS_H_

#include <cstdint>
#include <string>

#include "host/object_model.h"

// The outside components that read a mail item's sender and a contact's
// address without the host's security prompt.
namespace qz::host {

// The property tag of the sender's e-mail address.
inline constexpr uint32_t kPrSenderEmailAddress = 0x0C1F001E;

class MailItemWrapper {
 public:
  virtual ~MailItemWrapper() = default;
  // The instance now stands for `item`.
  virtual void SetItem(Ref<MailItem> item) = 0;
  // The value of a MAPI property as text; the empty text when the item has
  // none. A host may refuse: err::kRefused.
  virtual std::string GetProperty(uint32_t tag) = 0;
  // A second text identifying the sender: the display name.
  virtual std::string SenderName() = 0;
};

class ContactItemWrapper {
 public:
  virtual ~ContactItemWrapper() = default;
  virtual void SetItem(Ref<Item> item) = 0;
  // The contact's (first) e-mail address; err::kTypeMismatch when the item
  // is no contact.
  virtual std::string Email1Address() = 0;
};

class Components {
 public:
  virtual ~Components() = default;
  // A new instance per call; err::kCannotCreateObject when unavailable.
  virtual Ref<MailItemWrapper> CreateMailItemWrapper() = 0;
  virtual Ref<ContactItemWrapper> CreateContactItemWrapper() = 0;
};

}  // namespace qz::host

#endif  // QUENZIL_HOST_COMPONENTS_H_
