/*
 * Each class here implements one host interface by holding an object of that same interface and
 * passing calls straight to it. Results come back just as the target gives them, so a folder or
 * item reached through a wrapper is not wrapped again by it. Events are handed back by reference,
 * so a subscription made through a wrapper sits on the target's own event. target() gives
 * overrides the real object and lets the in-memory host peel layers off until it finds its own
 * object.
 */
#ifndef QUENZIL_HOST_MEMORY_FORWARDING_H_
#define QUENZIL_HOST_MEMORY_FORWARDING_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "host/object_model.h"

// Wrappers that forward every call to a wrapped host object, so that a test
// double overrides only the one call it wants to break:
//
//   class LyingCount : public ForwardingItems {
//    public:
//     using ForwardingItems::ForwardingItems;
//     int32_t Count() override { return target()->Count() + 1; }
//   };
//
// They work over any host. The in-memory host hands them out through its
// Decorators and sees through them when they come back to it.
namespace qz::host {

// The mail and contact views come from the target, so breaking a call such as Subject() also takes
// a ForwardingMailItem; wrapping the Item alone does not reach it.
class ForwardingItem : public Item {
 public:
  // Nothing here checks for Nothing, so the target must be a real object.
  explicit ForwardingItem(Ref<Item> target) : target_(std::move(target)) {}
  ItemKind Kind() override { return target_->Kind(); }
  Ref<MailItem> AsMailItem() override { return target_->AsMailItem(); }
  Ref<ContactItem> AsContactItem() override { return target_->AsContactItem(); }
  // The destination is passed on as it came, wrapped or not. The in-memory host unwraps it with
  // ResolveFolder, so a ForwardingMAPIFolder is a valid destination.
  void Move(Ref<MAPIFolder> destination) override { target_->Move(std::move(destination)); }
  const Ref<Item>& target() const { return target_; }

 private:
  Ref<Item> target_;
};

class ForwardingMailItem : public MailItem {
 public:
  explicit ForwardingMailItem(Ref<MailItem> target) : target_(std::move(target)) {}
  std::string Subject() override { return target_->Subject(); }
  std::string Body() override { return target_->Body(); }
  std::string HTMLBody() override { return target_->HTMLBody(); }
  std::string MessageId() override { return target_->MessageId(); }
  void SetUnRead(bool unread) override { target_->SetUnRead(unread); }
  bool UnRead() override { return target_->UnRead(); }
  void Move(Ref<MAPIFolder> destination) override { target_->Move(std::move(destination)); }
  const Ref<MailItem>& target() const { return target_; }

 private:
  Ref<MailItem> target_;
};

// Calls are forwarded one by one: an override of Count() does not change which positions Item() or
// Remove() accept, since the target checks them against its own count.
class ForwardingItems : public Items {
 public:
  explicit ForwardingItems(Ref<Items> target) : target_(std::move(target)) {}
  int32_t Count() override { return target_->Count(); }
  // The type is written host::Item because the member function Item hides the plain name inside
  // the class.
  Ref<host::Item> Item(int32_t position) override { return target_->Item(position); }
  void Remove(int32_t position) override { target_->Remove(position); }
  Event<Ref<host::Item>>& ItemAdd() override { return target_->ItemAdd(); }
  // The target builds the pass, so the pass does not see overrides of Count() or Item() made in a
  // derived class.
  Ref<ItemsPass> Pass() override { return target_->Pass(); }
  const Ref<Items>& target() const { return target_; }

 private:
  Ref<Items> target_;
};

// A derived class that overrides one Item() overload hides the other for calls made through the
// derived type; calls through Folders still reach both.
class ForwardingFolders : public Folders {
 public:
  explicit ForwardingFolders(Ref<Folders> target) : target_(std::move(target)) {}
  int32_t Count() override { return target_->Count(); }
  Ref<MAPIFolder> Item(int32_t position) override { return target_->Item(position); }
  Ref<MAPIFolder> Item(std::string_view name) override { return target_->Item(name); }
  Ref<MAPIFolder> Add(std::string_view name) override { return target_->Add(name); }
  const Ref<Folders>& target() const { return target_; }

 private:
  Ref<Folders> target_;
};

// For its own folder arguments the in-memory host recognizes only its folders and this wrapper. A
// folder double built on MAPIFolder directly resolves to null, and moving an item there fails as a
// folder of another host.
class ForwardingMAPIFolder : public MAPIFolder {
 public:
  explicit ForwardingMAPIFolder(Ref<MAPIFolder> target) : target_(std::move(target)) {}
  Ref<host::Folders> Folders() override { return target_->Folders(); }
  Ref<host::Items> Items() override { return target_->Items(); }
  std::string Name() override { return target_->Name(); }
  std::string EntryID() override { return target_->EntryID(); }
  int32_t DefaultItemType() override { return target_->DefaultItemType(); }
  const Ref<MAPIFolder>& target() const { return target_; }

 private:
  Ref<MAPIFolder> target_;
};

class ForwardingNameSpace : public NameSpace {
 public:
  explicit ForwardingNameSpace(Ref<NameSpace> target) : target_(std::move(target)) {}
  Ref<host::Folders> Folders() override { return target_->Folders(); }
  const Ref<NameSpace>& target() const { return target_; }

 private:
  Ref<NameSpace> target_;
};

class ForwardingSelection : public Selection {
 public:
  explicit ForwardingSelection(Ref<Selection> target) : target_(std::move(target)) {}
  int32_t Count() override { return target_->Count(); }
  Ref<host::Item> Item(int32_t position) override { return target_->Item(position); }
  const Ref<Selection>& target() const { return target_; }

 private:
  Ref<Selection> target_;
};

class ForwardingExplorer : public Explorer {
 public:
  explicit ForwardingExplorer(Ref<Explorer> target) : target_(std::move(target)) {}
  Ref<MAPIFolder> CurrentFolder() override { return target_->CurrentFolder(); }
  Ref<host::Selection> Selection() override { return target_->Selection(); }
  Ref<host::CommandBars> CommandBars() override { return target_->CommandBars(); }
  // Being a reference into the target, the event stays valid only as long as the target does,
  // which this wrapper's Ref keeps alive.
  Event<>& FolderSwitch() override { return target_->FolderSwitch(); }
  Event<>& Close() override { return target_->Close(); }
  const Ref<Explorer>& target() const { return target_; }

 private:
  Ref<Explorer> target_;
};

// Session() and the explorer calls return the target's objects, so a test that wants a broken
// folder deep in the tree must override each step on the way or use the host's decorators.
class ForwardingApplication : public Application {
 public:
  explicit ForwardingApplication(Ref<Application> target) : target_(std::move(target)) {}
  Ref<NameSpace> Session() override { return target_->Session(); }
  Ref<Explorer> ActiveExplorer() override { return target_->ActiveExplorer(); }
  Ref<host::Explorers> Explorers() override { return target_->Explorers(); }
  Event<>& NewMail() override { return target_->NewMail(); }
  Event<>& Quit() override { return target_->Quit(); }
  const Ref<Application>& target() const { return target_; }

 private:
  Ref<Application> target_;
};

}  // namespace qz::host

#endif  // QUENZIL_HOST_MEMORY_FORWARDING_H_
