// Owner prediction under a slow link: a host and three clients over the in-memory network; client
// 1 plays a 30-second script of straight walks, stops, a steady turn and one knockback, holding
// the stick every frame as a player does; the other clients stand. The host's authority plays the
// rules without the Void (there is no arena). Links: 50 ± 15 ms each way (a round trip of
// 100 ± 30 ms) with and without 5 % loss, over three seeds, and 50 ms each way without jitter.
// Printed per link: the mean and maximum reconciliation error and the smooth and hard counts,
// after and before the steering adjustment; the worst error and the hard count before the
// adjustment while walking straight (stick held unchanged for 0.2 s or more); the move-stream
// stalls over 0.25 s seen by the host and the host's silent-owner stops; and the drawn wizard's
// largest move in one frame. Goals without loss: mean < 0.25, straight walking max ≤ 0.75 and no
// hard correction before the adjustment. PREDICTION_BENCH_TRACE=1 lists the straight-walking
// samples above 0.5.
// Then the fight: the whole game's four seats playing themselves (bots casting, knocking each
// other about, eliminations, round resets) over 50 ± 15 ms each way with 2 % loss for
// PREDICTION_BENCH_FIGHT_SECONDS (default 120) of match time, over two seeds; printed per client:
// smooth and hard corrections per 1,000 snapshots, the mean error, and the same split by cause.
// PREDICTION_BENCH_FIGHT_SECONDS=0 skips it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody.h"
#include "game/contracts/IMatchCommandGate.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/KnockbackReceiver.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/input/InputModeController.h"
#include "game/netmatch/NetworkMovementReconciliation.h"
#include "netcode/NetworkObject.h"
#include "tests/netmatch/NetworkParticipantMatch.h"
#include "tests/scenes/NetworkFightMatch.h"

namespace {

using game::NetworkParticipant;
using game::test::ParticipantMatch;

class OpenGate : public engine::Component, public game::IMatchCommandGate {
 public:
  bool CanAcceptGameplayCommands() const override { return true; }
  void NotifyAuthoritativeParticipantEliminated(const game::ParticipantEliminatedResult&) override {}
};

class StickDriver : public engine::Component {
 public:
  engine::Vec2 stick{0.0f};
  void OnFrame() override {
    if (auto* source = Owner().Find<game::ParticipantCommandSource>()) source->SubmitMove(stick, {0, 0, 1}, false);
  }
};

// The script: what the stick does at time t (seconds), and whether it walks straight.
struct Script {
  static constexpr double Length = 30.0;
  static constexpr double KnockbackAt = 20.5;
  engine::Vec2 Stick(double t, bool& straight) const {
    straight = false;
    auto dir = [](float degrees) {
      const float r = degrees * 3.14159265f / 180.0f;
      return engine::Vec2(std::sin(r), std::cos(r));
    };
    struct Leg {
      double from, to;
      float degrees;  // NaN: stand
      float turnRate;  // degrees per second during the leg
    };
    static const Leg legs[] = {
        {0.0, 0.5, NAN, 0},      {0.5, 2.0, 90.0f, 0},    {2.0, 3.0, NAN, 0},      {3.0, 4.5, 180.0f, 0},
        {4.5, 5.0, NAN, 0},      {5.0, 10.0, 270.0f, 72}, {10.0, 11.0, NAN, 0},    {11.0, 13.0, 0.0f, 0},
        {13.0, 13.5, 90.0f, 0},  {13.5, 15.0, 180.0f, 0}, {15.0, 16.0, NAN, 0},    {16.0, 18.0, 225.0f, 0},
        {18.0, 19.5, 45.0f, 0},  {19.5, 22.0, NAN, 0},    {22.0, 24.0, 300.0f, 0}, {24.0, 30.0, NAN, 0},
    };
    for (const Leg& leg : legs) {
      if (t < leg.from || t >= leg.to) continue;
      if (std::isnan(leg.degrees)) return engine::Vec2(0.0f);
      straight = leg.turnRate == 0 && t - leg.from >= 0.2;
      return dir(leg.degrees + leg.turnRate * static_cast<float>(t - leg.from));
    }
    return engine::Vec2(0.0f);
  }
};

struct Figures {
  double mean = 0, meanBefore = 0;
  float max = 0, maxBefore = 0;
  int smooth = 0, hard = 0, smoothBefore = 0, hardBefore = 0, samples = 0;
  float straightMaxBefore = 0;
  int straightHardBefore = 0, straightSamples = 0;
  int stalls = 0, silentStops = 0;
  double longestGap = 0;
  float largestDrawnJump = 0;
};

Figures Run(const netcode::LinkConditions& link, std::uint32_t seed) {
  ParticipantMatch match(3, link, seed);
  game::LocalGameplayAuthority* authority = nullptr;
  NetworkParticipant* host[4] = {};
  {
    auto scope = match.net.Host().Enter();
    engine::Entity& go = match.net.Host().M().GetScene().CreateEntity("Authority");
    authority = &go.Add<game::LocalGameplayAuthority>();
    authority->ConfigureMatchGate(engine::MakeRef<game::IMatchCommandGate>(&go.Add<OpenGate>()));
    // Without an arena the survival rules' Void would wear the walkers down mid-script.
    authority->TryConfigureRules(game::GameMode::SuddenSkorrun);
    for (int i = 0; i < 4; ++i) {
      const game::ParticipantId id(i);
      match.registry->TryBind(static_cast<netcode::ClientId>(i), id);
      // The walker starts in the middle; the others stand well off its path.
      static const engine::Vec3 spots[4] = {{-12, 1, 12}, {0, 1, 0}, {12, 1, 12}, {-12, 1, -12}};
      engine::Entity* object = match.net.Host().M().Instantiate(ParticipantMatch::ParticipantTemplate, spots[i]);
      host[i] = object->Find<NetworkParticipant>();
      host[i]->ConfigureServer(id, engine::Ref<game::LocalGameplayAuthority>(authority), match.registry,
                               engine::Ref<game::NetworkRoundController>(match.roundController), false);
      object->Find<netcode::NetworkObject>()->SpawnAsPlayerObject(static_cast<netcode::ClientId>(i));
      host[i]->ServerPublishParticipantId();
      host[i]->ServerSetActiveInRound(true);
      authority->TryRegisterSessionParticipant(id, object->Find<game::PlayerElimination>(), true);
    }
  }
  match.SetPhase(game::RoundState::Playing);
  match.net.RunFor(1.0);
  // Each client plays the participant of the id its connection got (under jitter the clients'
  // connections may reach the host in any order); the walker is the client of id 1.
  std::vector<StickDriver*> drivers(4, nullptr);
  nettest::Peer* walker = nullptr;
  for (std::size_t c = 0; c < 3; ++c) {
    nettest::Peer& peer = match.net.Client(c);
    auto scope = peer.Enter();
    const auto id = static_cast<std::size_t>(peer.M().LocalClientId());
    if (id < 1 || id > 3) continue;
    NetworkParticipant* mine = ParticipantMatch::On(peer, *host[id]);
    if (auto* mode = mine->Owner().Find<game::InputModeController>()) mode->SetInputEnabled(false);
    drivers[id] = &mine->Owner().Add<StickDriver>();
    if (id == 1) walker = &peer;
  }
  if (!walker || !drivers[1]) {
    std::printf("  the clients did not get ids 1 to 3\n");
    return {};
  }
  nettest::Peer& client = *walker;
  NetworkParticipant* owner = nullptr;
  {
    auto scope = client.Enter();
    owner = ParticipantMatch::On(client, *host[1]);
  }
  const game::NetworkMovementMetrics startAfter = owner->MovementMetrics();
  const game::NetworkMovementMetrics startBefore = owner->UnadjustedMovementMetrics();
  Figures f;
  const Script script;
  const double t0 = match.net.Now();
  double lastAccepted = t0;
  std::uint32_t lastSequence = 0;
  bool wasActive = false;
  bool knocked = false;
  int samplesSeen = startAfter.ReconciliationSamples();
  int hardBeforeSeen = startBefore.HardCorrectionCount();
  engine::Vec3 lastDrawn;
  {
    auto scope = client.Enter();
    lastDrawn = owner->LocalPresentationPosition();
  }
  while (match.net.Now() - t0 < Script::Length) {
    const double t = match.net.Now() - t0;
    bool straight = false;
    drivers[1]->stick = script.Stick(t, straight);
    if (!knocked && t >= Script::KnockbackAt) {
      knocked = true;
      auto scope = match.net.Host().Enter();
      host[1]->Owner().Find<game::KnockbackReceiver>()->ApplyAuthoritativeKnockback({1, 0, 0.3f}, 9.0f);
      host[1]->HandleAuthoritativeKnockbackApplied(game::ParticipantId(1));
    }
    match.net.Step();
    {
      auto scope = match.net.Host().Enter();
      const auto& state = host[1]->MovementState();
      const std::uint32_t latest = state.serverMoveSequence.LatestAcceptedSequence();
      // Input going quiet with no new move accepted: the host's own timeout stopped the wizard.
      if (wasActive && !state.serverRemoteInputActive && latest == lastSequence) ++f.silentStops;
      wasActive = state.serverRemoteInputActive;
      if (latest != lastSequence) {
        const double gap = match.net.Now() - lastAccepted;
        f.longestGap = std::max(f.longestGap, gap);
        if (gap > 0.25) ++f.stalls;
        lastAccepted = match.net.Now();
        lastSequence = latest;
      }
    }
    auto scope = client.Enter();
    const engine::Vec3 drawn = owner->LocalPresentationPosition();
    f.largestDrawnJump = std::max(f.largestDrawnJump, game::NetworkMovementReconciliation::PlanarDistance(drawn, lastDrawn));
    lastDrawn = drawn;
    const auto& before = owner->UnadjustedMovementMetrics();
    if (owner->MovementMetrics().ReconciliationSamples() != samplesSeen) {
      samplesSeen = owner->MovementMetrics().ReconciliationSamples();
      if (straight) {
        ++f.straightSamples;
        f.straightMaxBefore = std::max(f.straightMaxBefore, owner->LastPositionError());
        if (std::getenv("PREDICTION_BENCH_TRACE") && owner->LastPositionError() > 0.5f) {
          const engine::Vec3 hp = host[1]->GetTransform().Position();
          const engine::Vec3 v = host[1]->Owner().Find<engine::Rigidbody>()->LinearVelocity();
          std::printf("    t=%.2f error %.3f unacked %d host (%.2f %.2f %.2f) v (%.2f %.2f %.2f) locked %d\n", t,
                      owner->LastPositionError(), owner->UnacknowledgedInputCount(), hp.x, hp.y, hp.z, v.x, v.y, v.z,
                      owner->MovementState().predictionBlockedByAuthority);
        }
        if (before.HardCorrectionCount() != hardBeforeSeen) ++f.straightHardBefore;
      }
      hardBeforeSeen = before.HardCorrectionCount();
    }
  }
  const auto& after = owner->MovementMetrics();
  const auto& before = owner->UnadjustedMovementMetrics();
  const int samples = after.ReconciliationSamples() - startAfter.ReconciliationSamples();
  auto mean = [&](const game::NetworkMovementMetrics& now, const game::NetworkMovementMetrics& start) {
    const double total = now.AverageReconciliationError() * now.ReconciliationSamples() -
                         start.AverageReconciliationError() * start.ReconciliationSamples();
    return samples > 0 ? total / samples : 0.0;
  };
  f.samples = samples;
  f.mean = mean(after, startAfter);
  f.meanBefore = mean(before, startBefore);
  f.max = after.MaximumReconciliationError();
  f.maxBefore = before.MaximumReconciliationError();
  f.smooth = after.SmoothCorrectionCount() - startAfter.SmoothCorrectionCount();
  f.hard = after.HardCorrectionCount() - startAfter.HardCorrectionCount();
  f.smoothBefore = before.SmoothCorrectionCount() - startBefore.SmoothCorrectionCount();
  f.hardBefore = before.HardCorrectionCount() - startBefore.HardCorrectionCount();
  return f;
}

void Print(const char* name, const Figures& f) {
  std::printf("%s\n", name);
  std::printf("  snapshots reconciled        %d\n", f.samples);
  std::printf("  after steering adjustment   mean %.3f  max %.3f  smooth %d  hard %d\n", f.mean, f.max, f.smooth, f.hard);
  std::printf("  before steering adjustment  mean %.3f  max %.3f  smooth %d  hard %d\n", f.meanBefore, f.maxBefore,
              f.smoothBefore, f.hardBefore);
  std::printf("  walking straight (%d)       max %.3f  hard before adjustment %d\n", f.straightSamples,
              f.straightMaxBefore, f.straightHardBefore);
  std::printf("  move-stream stalls > 0.25 s %d (longest gap %.3f s)  silent-owner stops %d\n", f.stalls,
              f.longestGap, f.silentStops);
  std::printf("  largest drawn move in one frame %.3f\n", f.largestDrawnJump);
}

void Fight(std::uint32_t seed, double seconds) {
  const netcode::LinkConditions link{.delaySeconds = 0.05, .jitterSeconds = 0.015, .loss = 0.02};
  game::test::NetworkFightMatch match(link, seed);
  if (!match.RunUntil([&] { return match.AllSeated() && match.HostRound() >= 1; }, 20.0)) {
    std::printf("  the fight did not start\n");
    return;
  }
  const double start = match.Now();
  match.RunUntil([&] { return match.HostMatchOver() || match.Now() - start >= seconds; }, seconds + 1.0);
  std::printf("fight, 50 +/- 15 ms each way, 2 %% loss (seed %u): %.0f s, reached round %d%s\n", seed,
              match.Now() - start, match.HostRound(), match.HostMatchOver() ? ", match over" : "");
  for (std::size_t c = 0; c < 3; ++c) {
    NetworkParticipant* seat = match.OwnSeat(c);
    if (!seat) continue;
    engine::World::Scope scope(*match.Client(c).world);
    const game::NetworkMovementMetrics& m = seat->MovementMetrics();
    const double per = m.ReconciliationSamples() > 0 ? 1000.0 / m.ReconciliationSamples() : 0.0;
    std::printf("  client %zu  %d snapshots  per 1,000: smooth %.1f hard %.1f  mean %.3f  max %.2f\n", c + 1,
                m.ReconciliationSamples(), m.SmoothCorrectionCount() * per, m.HardCorrectionCount() * per,
                m.AverageReconciliationError(), static_cast<double>(m.MaximumReconciliationError()));
    for (int i = 0; i < game::NetworkCorrectionCauseCount; ++i) {
      const auto cause = static_cast<game::NetworkCorrectionCause>(i);
      const auto& f = m.ByCause(cause);
      if (f.samples == 0) continue;
      std::printf("    %-10s %5d snapshots  smooth %4d  hard %4d  mean %.3f\n",
                  game::NetworkCorrectionCauseName(cause).data(), f.samples, f.smooth, f.hard, f.AverageError());
    }
  }
}

}  // namespace

int main() {
  struct Config {
    const char* name;
    netcode::LinkConditions link;
    std::uint32_t seed;
  };
  const netcode::LinkConditions steady{.delaySeconds = 0.05};
  const netcode::LinkConditions steadyLossy{.delaySeconds = 0.05, .loss = 0.05};
  const netcode::LinkConditions jittered{.delaySeconds = 0.05, .jitterSeconds = 0.015};
  const netcode::LinkConditions jitteredLossy{.delaySeconds = 0.05, .jitterSeconds = 0.015, .loss = 0.05};
  const Config configs[] = {
      {"50 +/- 15 ms each way, no loss (seed 7)", jittered, 7},
      {"50 +/- 15 ms each way, 5 % loss both ways (seed 7)", jitteredLossy, 7},
      {"50 +/- 15 ms each way, no loss (seed 11)", jittered, 11},
      {"50 +/- 15 ms each way, 5 % loss both ways (seed 11)", jitteredLossy, 11},
      {"50 +/- 15 ms each way, no loss (seed 23)", jittered, 23},
      {"50 +/- 15 ms each way, 5 % loss both ways (seed 23)", jitteredLossy, 23},
      {"50 ms each way, no jitter, no loss", steady, 11},
      {"50 ms each way, no jitter, 5 % loss both ways", steadyLossy, 11},
  };
  const char* only = std::getenv("PREDICTION_BENCH_ONLY");
  int index = -1;
  for (const Config& c : configs) {
    if (++index, only && std::atoi(only) != index) continue;
    const Figures f = Run(c.link, c.seed);
    Print(c.name, f);
    if (f.samples == 0) {
      std::printf("  NO SNAPSHOT reached the owner\n");
    } else if (c.link.loss == 0.0) {
      const bool goals = f.mean < 0.25 && f.straightMaxBefore <= 0.75f && f.straightHardBefore == 0;
      std::printf("  goals (mean < 0.25, straight max <= 0.75, no straight hard before adjustment): %s\n",
                  goals ? "met" : "MISSED");
    }
  }
  const char* fightSeconds = std::getenv("PREDICTION_BENCH_FIGHT_SECONDS");
  const double seconds = fightSeconds ? std::atof(fightSeconds) : 120.0;
  if (seconds > 0.0 && !only) {
    for (std::uint32_t seed : {11u, 23u}) Fight(seed, seconds);
  }
  return 0;
}
