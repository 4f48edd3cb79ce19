// Trigger overlaps: found after the solver step, reported after it as enter and exit callbacks.
#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/PhysicsWorldImpl.h"

namespace engine {

using detail::ColliderEntry;

namespace {

// Collects the colliders that overlap one trigger and may pair with it.
struct TriggerContacts : btCollisionWorld::ContactResultCallback {
  TriggerContacts(const PhysicsWorld::Impl& impl, ColliderEntry& self, std::vector<detail::PairCandidate>& out)
      : impl(impl), self(self), out(out) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ColliderEntry* other = detail::ProxyEntry(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!other || other == &self || other->collider->IsDestroyPending()) return false;
    // Two triggers: the one that entered first tests the pair.
    if (other->isTrigger && other->id < self.id) return false;
    if (!self.body && !other->body) return false;
    return impl.PairAllowed(self, *other);
  }

  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                           const btCollisionObjectWrapper* wrap1, int, int) override {
    if (point.getDistance() > PhysicsWorld::ContactTolerance) return 0;
    ColliderEntry* a = detail::ProxyEntry(wrap0->getCollisionObject());
    ColliderEntry* b = detail::ProxyEntry(wrap1->getCollisionObject());
    ColliderEntry* other = a == &self ? b : a;
    if (!other || other == &self) return 0;
    detail::PairCandidate pair;
    pair.first = self.id < other->id ? &self : other;
    pair.second = self.id < other->id ? other : &self;
    pair.a = pair.first->id;
    pair.b = pair.second->id;
    out.push_back(pair);
    return 0;
  }

  const PhysicsWorld::Impl& impl;
  ColliderEntry& self;
  std::vector<detail::PairCandidate>& out;
};

bool PairLess(std::uint64_t a1, std::uint64_t b1, std::uint64_t a2, std::uint64_t b2) {
  return a1 != a2 ? a1 < a2 : b1 < b2;
}

// Calls the hook on every awake component of the collider's object and, when the attached body
// lives on another object, of that object too.
void Deliver(const Ref<Collider>& selfRef, const Ref<Collider>& otherRef, bool enter,
             std::vector<Ref<Component>>& recipients) {
  Collider* self = selfRef.Get();
  Collider* other = otherRef.Get();
  if (!self || !other || !self->InPhysicsWorld() || !other->InPhysicsWorld()) return;
  recipients.clear();
  auto add = [&](const Entity& object) {
    for (const auto& component : object.Components()) recipients.emplace_back(component.get());
  };
  add(self->Owner());
  if (Rigidbody* body = self->AttachedRigidbody(); body && &body->Owner() != &self->Owner()) add(body->Owner());
  for (const Ref<Component>& ref : recipients) {
    Component* component = ref.Get();
    if (!component || component->IsDestroyPending() || !component->IsAwake()) continue;
    // A callback may have taken either collider out of the world.
    other = otherRef.Get();
    if (!other || !other->InPhysicsWorld() || !selfRef || !selfRef->InPhysicsWorld()) return;
    const char* hook = enter ? "OnOverlapBegin" : "OnOverlapEnd";
    try {
      if (enter) {
        component->OnOverlapBegin(*other);
      } else {
        component->OnOverlapEnd(*other);
      }
    } catch (const std::exception& ex) {
      Log::Error(std::string(hook) + " failed: " + ex.what(), component);
    } catch (...) {
      Log::Error(std::string(hook) + " failed with an unknown error", component);
    }
  }
}

}  // namespace

void PhysicsWorld::Impl::FindTriggerOverlaps() {
  pairScratch.clear();
  for (auto& entry : colliders) {
    if (!entry->isTrigger || entry->collider->IsDestroyPending()) continue;
    TriggerContacts contacts(*this, *entry, pairScratch);
    contacts.m_closestDistanceThreshold = PhysicsWorld::ContactTolerance;
    queries->contactTest(entry->object.get(), contacts);
  }
  std::sort(pairScratch.begin(), pairScratch.end(),
            [](const detail::PairCandidate& x, const detail::PairCandidate& y) { return PairLess(x.a, x.b, y.a, y.b); });
  pairScratch.erase(std::unique(pairScratch.begin(), pairScratch.end(),
                                [](const detail::PairCandidate& x, const detail::PairCandidate& y) {
                                  return x.a == y.a && x.b == y.b;
                                }),
                    pairScratch.end());

  // Walk the old and new sorted lists together: exits first, then enters, each in pair order.
  std::vector<detail::TriggerPair>& next = overlapScratch;
  std::vector<detail::TriggerEvent>& enters = enterScratch;
  next.clear();
  enters.clear();
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < overlaps.size() || j < pairScratch.size()) {
    const bool takeOld = j == pairScratch.size() ||
                         (i < overlaps.size() && PairLess(overlaps[i].a, overlaps[i].b, pairScratch[j].a, pairScratch[j].b));
    const bool takeNew = i == overlaps.size() ||
                         (j < pairScratch.size() && PairLess(pairScratch[j].a, pairScratch[j].b, overlaps[i].a, overlaps[i].b));
    if (takeOld) {
      pendingEvents.push_back({false, overlaps[i].first, overlaps[i].second});
      ++i;
    } else if (takeNew) {
      const detail::PairCandidate& c = pairScratch[j];
      detail::TriggerPair pair{c.a, c.b, Ref<Collider>(c.first->collider), Ref<Collider>(c.second->collider)};
      enters.push_back({true, pair.first, pair.second});
      next.push_back(std::move(pair));
      ++j;
    } else {
      next.push_back(std::move(overlaps[i]));
      ++i;
      ++j;
    }
  }
  for (auto& e : enters) pendingEvents.push_back(std::move(e));
  enters.clear();
  overlaps.swap(next);
  next.clear();  // lets go of the old pairs' handles, keeps the buffer
}

void PhysicsWorld::Impl::ForgetPairsOf(std::uint64_t id) {
  std::erase_if(overlaps, [id](const detail::TriggerPair& p) { return p.a == id || p.b == id; });
}

void PhysicsWorld::Impl::Dispatch() {
  if (pendingEvents.empty()) return;
  // The spare buffers are taken for the duration, so that a dispatch started from a callback
  // works on buffers of its own; once back, they keep their capacity for the next step.
  std::vector<detail::TriggerEvent> events = std::move(spareEvents);
  std::vector<Ref<Component>> recipients = std::move(spareRecipients);
  events.clear();
  events.swap(pendingEvents);
  for (const detail::TriggerEvent& e : events) {
    Deliver(e.first, e.second, e.enter, recipients);
    Deliver(e.second, e.first, e.enter, recipients);
  }
  events.clear();  // lets go of the handles
  recipients.clear();
  spareEvents = std::move(events);
  spareRecipients = std::move(recipients);
}

}  // namespace engine
