#pragma once
// Multicast event. Handlers may subscribe or unsubscribe others (or themselves) while the event
// is being raised: a handler removed during dispatch is not called afterwards, one added during
// dispatch is called from the next raise on.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

using EventToken = std::uint64_t;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  EventToken Subscribe(Handler handler) {
    auto entry = std::make_shared<Entry>();
    entry->token = ++lastToken_;
    entry->handler = std::move(handler);
    entries_.push_back(std::move(entry));
    return lastToken_;
  }

  void Unsubscribe(EventToken token) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if ((*it)->token == token) {
        (*it)->removed = true;
        entries_.erase(it);
        return;
      }
    }
  }

  void Invoke(Args... args) const {
    const std::size_t count = entries_.size();
    if (count == 0) return;
    // The handlers are called from a copy of the list, which also keeps them alive should one
    // destroy the event's owner. Events raised every frame have few handlers: their copy stays
    // on the stack.
    if (count <= InlineHandlers) {
      std::array<std::shared_ptr<Entry>, InlineHandlers> snapshot;
      std::copy(entries_.begin(), entries_.end(), snapshot.begin());
      for (std::size_t i = 0; i < count; ++i) {
        if (!snapshot[i]->removed) snapshot[i]->handler(args...);
      }
      return;
    }
    auto snapshot = entries_;
    for (const auto& entry : snapshot) {
      if (!entry->removed) entry->handler(args...);
    }
  }

  void Clear() {
    for (auto& e : entries_) e->removed = true;
    entries_.clear();
  }
  std::size_t Count() const { return entries_.size(); }

 private:
  static constexpr std::size_t InlineHandlers = 8;
  struct Entry {
    EventToken token = 0;
    Handler handler;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  EventToken lastToken_ = 0;
};

// Unsubscribes on destruction; for subscribers that can go before the event's owner does not.
// Given the object that holds the event, it may also outlive that object: once the owner has
// gone (its events with it) there is nothing left to undo.
class Subscription {
 public:
  Subscription() = default;
  template <class... Args>
  Subscription(Event<Args...>& event, EventToken token)
      : unsubscribe_([&event, token] { event.Unsubscribe(token); }) {}
  template <class T, class... Args>
  Subscription(const Ref<T>& owner, Event<Args...>& event, EventToken token)
      : unsubscribe_([control = owner.ControlBlock(), &event, token] {
          if (control && control->object) event.Unsubscribe(token);
        }) {}
  Subscription(Subscription&& other) noexcept : unsubscribe_(std::move(other.unsubscribe_)) {
    other.unsubscribe_ = nullptr;
  }
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Release();
      unsubscribe_ = std::move(other.unsubscribe_);
      other.unsubscribe_ = nullptr;
    }
    return *this;
  }
  ~Subscription() { Release(); }
  void Release() {
    if (unsubscribe_) unsubscribe_();
    unsubscribe_ = nullptr;
  }

 private:
  std::function<void()> unsubscribe_;
};

}  // namespace engine
