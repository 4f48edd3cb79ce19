/*
 * Picks a music loop from the active scene and match phase, and crossfades to it by swapping the
 * roles of two sources. Waking loads the clips, builds the sources and subscribes to settings and
 * scene changes before the first choice of track. From then on each frame may choose again, then
 * moves the duck level, then writes the volumes. Those volumes are the product of the fade, the
 * track's mix with the player's setting, and the duck level, so the three can change
 * independently.
 */
#include "game/presentation/BackgroundMusicController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/contracts/IMatchHubPhaseQuery.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/shell/GameSettings.h"
#include "game/shell/SceneNavigator.h"

namespace game {
namespace {

struct MusicInstance {
  engine::Ref<BackgroundMusicController> player;
};

// The instance is held in the world's slot rather than in a global, so each world has its own
// player.
MusicInstance& Slot() { return engine::World::Current().Slot<MusicInstance>(); }

float Now() { return engine::World::Current().GetTime().UnscaledTime(); }

// Smoothstep: 0 gives 0, 0.25 gives about 0.16, 0.5 gives 0.5 and 1 gives 1, with no slope at
// either end. The input must already be in 0..1.
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

float MoveTowards(float current, float target, float step) {
  // Landing exactly on the target when it is within one step keeps the value from swinging back
  // and forth around it.
  if (std::abs(target - current) <= step) return target;
  return current + (target > current ? step : -step);
}

}  // namespace

BackgroundMusicController* BackgroundMusicController::Instance() { return Slot().player.Get(); }

void BackgroundMusicController::RequestDuck(float level, float seconds) {
  if (BackgroundMusicController* player = Instance()) player->Duck(level, seconds);
}

void BackgroundMusicController::ClearInstanceBeforeFirstScene() { Slot().player = nullptr; }

void BackgroundMusicController::CreateAfterFirstScene() {
  if (Instance()) return;
  engine::World::Current().GetScene().CreateEntity(std::string(ObjectName)).Add<BackgroundMusicController>();
}

void BackgroundMusicController::RegisterStartupHooks(engine::SceneLoader& scenes) {
  scenes.AddBeforeFirstSceneHook(&BackgroundMusicController::ClearInstanceBeforeFirstScene);
  scenes.AddAfterFirstSceneHook(&BackgroundMusicController::CreateAfterFirstScene);
}

int BackgroundMusicController::SourceCount() const { return sourceA_ && sourceB_ ? 2 : 0; }

std::string_view BackgroundMusicController::CurrentTrackName() const {
  switch (currentTrack_) {
    case MusicTrack::Menu:
      return "Menu";
    case MusicTrack::Battle:
      return "Battle";
    default:
      return "None";
  }
}

engine::AudioSource* BackgroundMusicController::IncomingSource() const { return incoming_.Get(); }
engine::AudioSource* BackgroundMusicController::OutgoingSource() const { return outgoing_.Get(); }
engine::AudioSource* BackgroundMusicController::SourceA() const { return sourceA_.Get(); }
engine::AudioSource* BackgroundMusicController::SourceB() const { return sourceB_.Get(); }

float BackgroundMusicController::TrackVolume(MusicTrack track) {
  // Every track except Battle, None included, gets the menu mix. With an effective music volume of
  // 0.5, Battle gives 0.36 * 0.5 = 0.18.
  const float mix = track == MusicTrack::Battle ? BattleMix : MenuMix;
  return std::clamp(mix * GameSettings::EffectiveMusicVolume(), 0.0f, 1.0f);
}

void BackgroundMusicController::OnWake() {
  MusicInstance& slot = Slot();
  // A duplicate leaves before it subscribes or takes the slot, so its destruction disturbs neither
  // the running player nor its events.
  if (slot.player && slot.player.Get() != this) {
    GetScene().Destroy(Owner());
    return;
  }
  slot.player = this;
  GetScene().KeepAcrossScenes(Owner());
  menuClip_ = engine::AudioClip::Load(MenuLoopName);
  battleClip_ = engine::AudioClip::Load(BattleLoopName);
  // The sources and clips must exist before ChooseTrack below, because SwitchTo returns without
  // playing when either is missing.
  BuildSources();
  settingsToken_ = GameSettings::Changed().Subscribe([this] { UpdateMix(false); });
  sceneToken_ = engine::World::Current().Scenes().ActiveSceneChanged().Subscribe(
      [this](const std::string&, const std::string&) { OnSceneChanged(); });
  subscribed_ = true;
  ChooseTrack(true);
}

void BackgroundMusicController::OnDestroyed() {
  Unsubscribe();
  MusicInstance& slot = Slot();
  // Cleared only when it still names this player; a destroyed duplicate must leave the real one
  // registered.
  if (slot.player.Get() == this) slot.player = nullptr;
}

void BackgroundMusicController::Unsubscribe() {
  // The flag makes a repeated call harmless and covers a duplicate that never subscribed. The
  // handlers capture this, so they have to be removed before the object goes away.
  if (!subscribed_) return;
  subscribed_ = false;
  GameSettings::Changed().Unsubscribe(settingsToken_);
  engine::World::Current().Scenes().ActiveSceneChanged().Unsubscribe(sceneToken_);
}

void BackgroundMusicController::BuildSources() {
  engine::Scene& scene = GetScene();
  const char* names[2] = {"MusicA", "MusicB"};
  engine::Ref<engine::AudioSource>* slots[2] = {&sourceA_, &sourceB_};
  for (int i = 0; i < 2; ++i) {
    auto& child = scene.CreateEntity(names[i], &GetTransform());
    *slots[i] = &child.AddWith<engine::AudioSource>([i](engine::AudioSource& s) {
      // Each source gets its own music channel, 0 or 1, and starts silent until SwitchTo and
      // UpdateMix give it a clip and a volume.
      s.SetMusicChannel(i);
      s.SetLoop(true);
      s.SetSpatialBlend(0.0f);
      s.SetPriority(SourcePriority);
      s.SetVolume(0.0f);
    });
  }
}

void BackgroundMusicController::OnFrame() {
  const float now = Now();
  if (now >= nextStateRefresh_) {
    nextStateRefresh_ = now + StateRefreshSeconds;
    ChooseTrack(false);
  }
  // The duck level moves before the mix is written, so a change in it is heard in the same frame.
  UpdateDuck();
  UpdateMix(true);
}

void BackgroundMusicController::OnSceneChanged() {
  // The cached round belongs to the scene that was left. Zeroing the refresh time makes the next
  // frame choose again, in case the state has moved on since this call.
  offlineRound_ = nullptr;
  nextStateRefresh_ = 0.0f;
  ChooseTrack(true);
}

BackgroundMusicController::MusicTrack BackgroundMusicController::WantedTrack() {
  const std::string& scene = engine::World::Current().Scenes().ActiveSceneName();
  if (scene == SceneNavigator::MatchSceneName) {
    // The search result is kept, so the scene is searched again only while no round has been
    // found. Until then the match scene plays the battle loop.
    if (!offlineRound_) offlineRound_ = GetScene().FindFirstRef<RoundManager>();
    const RoundManager* round = offlineRound_.Get();
    return round && round->State() == RoundState::MatchOver ? MusicTrack::Menu : MusicTrack::Battle;
  }
  if (scene == SceneNavigator::NetworkPrototypeSceneName) {
    const std::optional<RoundState> phase = MatchHubPhase::Current();
    // Without a known phase the networked scene stays on the menu loop, as it does while waiting
    // and after the match.
    if (!phase || *phase == RoundState::Waiting || *phase == RoundState::MatchOver) return MusicTrack::Menu;
    return MusicTrack::Battle;
  }
  return MusicTrack::Menu;
}

void BackgroundMusicController::ChooseTrack(bool forced) {
  const MusicTrack wanted = WantedTrack();
  // Forcing only skips this comparison; SwitchTo still leaves the right loop playing without a
  // restart.
  if (forced || wanted != currentTrack_) SwitchTo(wanted);
}

void BackgroundMusicController::SwitchTo(MusicTrack track) {
  const auto& clip = track == MusicTrack::Battle ? battleClip_ : menuClip_;
  // currentTrack_ stays unchanged here, so with a missing clip the old loop plays on and later
  // refreshes try again.
  if (!clip) return;
  engine::AudioSource* current = incoming_.Get();
  if (track == currentTrack_ && current && current->Clip() == clip) return;
  // Takes whichever source is not the incoming one, which is source A on the first switch. During
  // a crossfade that is the source still fading out.
  engine::AudioSource* next = current == sourceA_.Get() ? sourceB_.Get() : sourceA_.Get();
  if (!next) return;
  // The loop that was playing fades out from where it was: all the way in, or part-way when
  // it was still fading in itself.
  outgoingLevel_ = current ? Smooth(transition_) : 1.0f;
  outgoing_ = current;
  outgoingTrack_ = currentTrack_;
  // Must follow the saving of the outgoing state above, since it may cut off a loop that was still
  // fading.
  next->Stop();
  next->SetClip(clip);
  next->SetVolume(0.0f);
  next->Play();
  incoming_ = next;
  currentTrack_ = track;
  // With nothing to fade from, the first loop starts at its full level instead of fading in.
  transition_ = outgoing_ ? 0.0f : 1.0f;
  UpdateMix(false);
}

void BackgroundMusicController::UpdateMix(bool advance) {
  engine::AudioSource* in = incoming_.Get();
  if (!in) return;
  // A call without advance rewrites the volumes at the current fade position, so a settings change
  // does not speed up the crossfade.
  if (advance && transition_ < 1.0f) {
    const float dt = engine::World::Current().GetTime().UnscaledDeltaTime();
    transition_ = std::min(1.0f, transition_ + dt / CrossfadeSeconds);
  }
  const float s = Smooth(transition_);
  in->SetVolume(s * TrackVolume(currentTrack_) * duckLevel_);
  engine::AudioSource* out = outgoing_.Get();
  if (!out) return;
  // Scaling by the level it had reached avoids a jump. If a loop was halfway in when the switch
  // came, Smooth(0.5) = 0.5, so it fades from half its track volume down to 0.
  out->SetVolume((1.0f - s) * outgoingLevel_ * TrackVolume(outgoingTrack_) * duckLevel_);
  if (transition_ >= 1.0f) {
    out->Stop();
    outgoing_ = nullptr;
    outgoingTrack_ = MusicTrack::None;
  }
}

void BackgroundMusicController::Duck(float level, float seconds) {
  if (!std::isfinite(level) || !std::isfinite(seconds) || seconds <= 0.0f) return;
  // Overlapping ducks merge: 0.5 for 1 s followed at once by 0.3 for 0.2 s holds 0.3 for the whole
  // second.
  requestedDuck_ = std::min(requestedDuck_, std::clamp(level, 0.0f, 1.0f));
  duckUntil_ = std::max(duckUntil_, Now() + seconds);
}

void BackgroundMusicController::UpdateDuck() {
  const float now = Now();
  const float dt = engine::World::Current().GetTime().UnscaledDeltaTime();
  const float target = now < duckUntil_ ? requestedDuck_ : 1.0f;
  const float rate = target < duckLevel_ ? DuckFallPerSecond : DuckRisePerSecond;
  // A duck from 1 to 0.3 takes 0.7 / 7 = 0.1 s to fall and 0.7 / 1.8, about 0.39 s, to recover.
  duckLevel_ = MoveTowards(duckLevel_, target, rate * dt);
  // Forgets the finished duck, or the minimum taken in Duck would carry its depth into the next
  // request.
  if (now >= duckUntil_) requestedDuck_ = 1.0f;
}

}  // namespace game
