#ifndef QUENZIL_HOST_REF_H_
#define QUENZIL_HOST_REF_H_

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/failure.h"

namespace qz::host {

// A shared reference to a host object. An empty reference ("Nothing") can be
// held, copied and compared, but using it fails with err::kObjectRequired
// (91), never crashes.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}                           // NOLINT: Nothing converts implicitly
  Ref(std::shared_ptr<T> p) : p_(std::move(p)) {}  // NOLINT
  // From a pointer to a derived class (a host's concrete object).
  template <typename U,
            typename = std::enable_if_t<!std::is_same_v<U, T> && std::is_convertible_v<U*, T*>>>
  Ref(std::shared_ptr<U> p) : p_(std::move(p)) {}  // NOLINT
  template <typename U>
  Ref(const Ref<U>& other) : p_(other.shared()) {}  // NOLINT: upcast

  T* operator->() const {
    if (!p_) Raise(err::kObjectRequired);
    return p_.get();
  }
  T& operator*() const {
    if (!p_) Raise(err::kObjectRequired);
    return *p_;
  }
  bool IsNothing() const { return p_ == nullptr; }
  explicit operator bool() const { return p_ != nullptr; }
  void Release() { p_.reset(); }
  const std::shared_ptr<T>& shared() const { return p_; }
  // Same object (identity), as "Is" compares.
  friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }

 private:
  std::shared_ptr<T> p_;
};

}  // namespace qz::host

#endif  // QUENZIL_HOST_REF_H_
