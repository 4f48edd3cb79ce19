#pragma once
// The game's music: a menu loop and a battle loop on two looping sources ("MusicA", "MusicB",
// the mixer's two reserved channels) that crossfade over 1.15 s. One player lives for the whole
// process: the start-up hooks create "BackgroundMusic" after the first scene and it is kept
// across scene loads; a second one destroys itself when it wakes. Every 0.2 s, and at once on a
// scene change, it picks the loop for the active scene and the match phase; a settings change
// reaches the sources in the same frame. RequestDuck lowers the music for a while (the deepest
// duck in force, until the last one ends), falling at 7 and rising at 1.8 per second.
//
// All its timing is unscaled real time: the offline pause (time scale 0) does not stop it, and
// while the listener's pause-all flag holds the two sources the fades still run on.
//
// A switch during a running crossfade restarts the source that was fading out with the new
// loop, and the loop that was fading in fades out from the level it had reached.
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace engine {
class AudioClip;
class AudioSource;
class SceneLoader;
}  // namespace engine

namespace game {

class RoundManager;

class BackgroundMusicController : public engine::Component {
 public:
  enum class MusicTrack : std::int32_t { None = 0, Menu = 1, Battle = 2 };

  static constexpr float CrossfadeSeconds = 1.15f;
  static constexpr float MenuMix = 0.42f;
  static constexpr float BattleMix = 0.36f;
  static constexpr float StateRefreshSeconds = 0.2f;
  static constexpr float DuckFallPerSecond = 7.0f;
  static constexpr float DuckRisePerSecond = 1.8f;
  static constexpr int SourcePriority = 190;
  static constexpr std::string_view ObjectName = "BackgroundMusic";
  static constexpr std::string_view MenuLoopName = "Music/OrvelleMenuLoop";
  static constexpr std::string_view BattleLoopName = "Music/OrvelleBattleLoop";

  static BackgroundMusicController* Instance();
  // Lowers the music to `level` (0..1) for `seconds` of real time. Ignored without a player, for
  // seconds of 0 or less and for values that are not finite numbers.
  static void RequestDuck(float level, float seconds);
  // The start-up hooks: before the first scene the instance is forgotten; after it, the player
  // is made when none exists.
  static void ClearInstanceBeforeFirstScene();
  static void CreateAfterFirstScene();
  static void RegisterStartupHooks(engine::SceneLoader& scenes);

  // 2 once both sources exist, else 0.
  int SourceCount() const;
  const std::shared_ptr<const engine::AudioClip>& MenuClip() const { return menuClip_; }
  const std::shared_ptr<const engine::AudioClip>& BattleClip() const { return battleClip_; }
  // "None", "Menu" or "Battle".
  std::string_view CurrentTrackName() const;
  MusicTrack CurrentTrack() const { return currentTrack_; }
  float DuckLevel() const { return duckLevel_; }
  float Transition() const { return transition_; }
  // The source of the current loop, and the one fading out (null when no crossfade runs).
  engine::AudioSource* IncomingSource() const;
  engine::AudioSource* OutgoingSource() const;
  engine::AudioSource* SourceA() const;
  engine::AudioSource* SourceB() const;
  // The mix of a track times the player's effective music volume, in 0..1.
  static float TrackVolume(MusicTrack track);

  void OnWake() override;
  void OnFrame() override;
  void OnDestroyed() override;

 private:
  void BuildSources();
  void ChooseTrack(bool forced);
  MusicTrack WantedTrack();
  void SwitchTo(MusicTrack track);
  // Advances the crossfade by the frame's real time (when `advance`) and sets both volumes.
  void UpdateMix(bool advance);
  void UpdateDuck();
  void Duck(float level, float seconds);
  void OnSceneChanged();
  void Unsubscribe();

  engine::Ref<engine::AudioSource> sourceA_;
  engine::Ref<engine::AudioSource> sourceB_;
  engine::Ref<engine::AudioSource> incoming_;
  engine::Ref<engine::AudioSource> outgoing_;
  std::shared_ptr<const engine::AudioClip> menuClip_;
  std::shared_ptr<const engine::AudioClip> battleClip_;
  MusicTrack currentTrack_ = MusicTrack::None;
  MusicTrack outgoingTrack_ = MusicTrack::None;
  float transition_ = 1.0f;
  // Share of its track volume the outgoing loop had when its fade-out began.
  float outgoingLevel_ = 1.0f;
  float nextStateRefresh_ = 0.0f;
  float duckLevel_ = 1.0f;
  float requestedDuck_ = 1.0f;
  float duckUntil_ = 0.0f;
  engine::Ref<RoundManager> offlineRound_;
  bool subscribed_ = false;
  engine::EventToken settingsToken_ = 0;
  engine::EventToken sceneToken_ = 0;
};

}  // namespace game
