/*
 * Each reporting call passes through Forward, which finds the current world's sink, calls its
 * method of the same name and turns an exception into a warning. Calls are synchronous: the sink
 * has finished, or failed, before gameplay continues. The only state is one sink slot per world,
 * filled by SetSink.
 */
#include "game/contracts/CombatFeedback.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace game {
namespace {
struct SinkSlot {
  engine::Ref<ICombatFeedbackSink> sink;
};

// Null when there is no current world, when no sink was ever set in it, or when the sink's object
// is gone.
ICombatFeedbackSink* CurrentSink() {
  engine::World* world = engine::World::CurrentOrNull();
  auto* slot = world ? world->FindSlot<SinkSlot>() : nullptr;
  return slot ? slot->sink.Get() : nullptr;
}

// Presentation never gets to break what gameplay is in the middle of (a hit half applied): a
// failing observer is logged and the gameplay step goes on.
template <class F>
void Forward(F&& call) {
  // Looked up again for each event, so a newly set sink takes effect from the next event on.
  ICombatFeedbackSink* sink = CurrentSink();
  if (!sink) return;
  try {
    call(*sink);
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("Presentation observer failed safely: ") + e.what());
  } catch (...) {
    // Catches thrown values not derived from std::exception, which offer no message to log.
    engine::Log::Warning("Presentation observer failed safely: unknown exception");
  }
}
}  // namespace

// A world holds one sink, so a second call replaces the first.
void CombatFeedback::SetSink(engine::Ref<ICombatFeedbackSink> sink) { engine::PerWorld<SinkSlot>::Get().sink = sink; }

// Calls made directly on this pointer bypass Forward, so their exceptions reach the caller.
ICombatFeedbackSink* CombatFeedback::Sink() { return CurrentSink(); }

// Capturing by reference, here and below, relies on Forward running the lambda before it returns;
// a deferred call would find the arguments gone.
void CombatFeedback::ForceOrbCast(const engine::Vec3& p, engine::Entity* c) { Forward([&](auto& s) { s.ForceOrbCast(p, c); }); }
void CombatFeedback::AcceptedProjectileCast(std::uint8_t id, const engine::Vec3& p, engine::Entity* c) {
  Forward([&](auto& s) { s.AcceptedProjectileCast(id, p, c); });
}
void CombatFeedback::AnticipatedCast(std::uint8_t id, const engine::Vec3& p, engine::Entity* c) {
  Forward([&](auto& s) { s.AnticipatedCast(id, p, c); });
}
void CombatFeedback::BlinkArrival(const engine::Vec3& d, engine::Entity* c) { Forward([&](auto& s) { s.BlinkArrival(d, c); }); }
void CombatFeedback::Blink(const engine::Vec3& o, const engine::Vec3& d, engine::Entity* c) {
  Forward([&](auto& s) { s.Blink(o, d, c); });
}
void CombatFeedback::Repulse(const engine::Vec3& p, float r, engine::Entity* c) { Forward([&](auto& s) { s.Repulse(p, r, c); }); }
void CombatFeedback::RepulseHit(engine::Entity* t, const engine::Vec3& p) { Forward([&](auto& s) { s.RepulseHit(t, p); }); }
// Target comes before caster. Both are entity pointers, so swapping them would still compile.
void CombatFeedback::ProjectileHit(std::uint8_t id, const engine::Vec3& p, const engine::Vec3& d, engine::Entity* t,
                                   engine::Entity* c) {
  Forward([&](auto& s) { s.ProjectileHit(id, p, d, t, c); });
}
void CombatFeedback::ForceOrbHit(const engine::Vec3& p, const engine::Vec3& d, engine::Entity* t, engine::Entity* c) {
  Forward([&](auto& s) { s.ForceOrbHit(p, d, t, c); });
}
// The last three values are the medium, large and extreme thresholds, in that order; `c` is a
// float here, not the caster as in the neighbouring calls.
void CombatFeedback::Knockback(engine::Entity* t, const engine::Vec3& p, const engine::Vec3& d, float m, float a, float b,
                               float c) {
  Forward([&](auto& s) { s.Knockback(t, p, d, m, a, b, c); });
}
void CombatFeedback::Elimination(engine::Entity* p, const engine::Vec3& pos) { Forward([&](auto& s) { s.Elimination(p, pos); }); }
void CombatFeedback::VoidTransition(engine::Entity* p, bool e) { Forward([&](auto& s) { s.VoidTransition(p, e); }); }
void CombatFeedback::RoundWin() { Forward([&](auto& s) { s.RoundWin(); }); }
void CombatFeedback::MatchWin() { Forward([&](auto& s) { s.MatchWin(); }); }
void CombatFeedback::UpgradeSelected() { Forward([&](auto& s) { s.UpgradeSelected(); }); }
void CombatFeedback::RestartSelected() { Forward([&](auto& s) { s.RestartSelected(); }); }
void CombatFeedback::CompetitiveSpell(CompetitiveSpellCue cue, engine::Entity* p, const engine::Vec3& o,
                                      const engine::Vec3& d) {
  Forward([&](auto& s) { s.CompetitiveSpell(cue, p, o, d); });
}

}  // namespace game
