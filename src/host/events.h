#ifndef QUENZIL_HOST_EVENTS_H_
#define QUENZIL_HOST_EVENTS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qz::host {

// Keeps one event subscription alive; destroying or resetting it ends the
// subscription. Move-only.
class Subscription {
 public:
  Subscription() = default;
  Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}  // NOLINT
  Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Reset();
      cancel_ = std::exchange(o.cancel_, nullptr);
    }
    return *this;
  }
  ~Subscription() { Reset(); }
  void Reset() {
    if (cancel_) std::exchange(cancel_, nullptr)();
  }
  bool active() const { return cancel_ != nullptr; }

 private:
  std::function<void()> cancel_;
};

// A host event. Raising it calls every handler subscribed at that moment, in
// subscription order; handlers may subscribe, unsubscribe and raise events
// (nested) while it runs. An event may outlive or be outlived by its
// subscriptions.
template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() : state_(std::make_shared<State>()) {}

  [[nodiscard]] Subscription Subscribe(Handler handler) {
    uint64_t id = ++state_->next_id;
    state_->handlers.push_back({id, std::make_shared<Handler>(std::move(handler))});
    std::weak_ptr<State> weak = state_;
    return Subscription([weak, id] {
      if (auto s = weak.lock()) {
        std::erase_if(s->handlers, [id](const Entry& e) { return e.id == id; });
      }
    });
  }

  void Raise(Args... args) const {
    std::vector<Entry> snapshot = state_->handlers;
    for (const Entry& e : snapshot) {
      bool still = false;
      for (const Entry& live : state_->handlers) still = still || live.id == e.id;
      if (still) (*e.handler)(args...);
    }
  }

  bool HasSubscribers() const { return !state_->handlers.empty(); }

 private:
  struct Entry {
    uint64_t id;
    std::shared_ptr<Handler> handler;
  };
  struct State {
    uint64_t next_id = 0;
    std::vector<Entry> handlers;
  };
  std::shared_ptr<State> state_;
};

}  // namespace qz::host

#endif  // QUENZIL_HOST_EVENTS_H_
