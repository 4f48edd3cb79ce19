/*
 * Replaces the presentation collaborators with subclasses whose overrides append text to a CallLog
 * instead of drawing, sounding or vibrating. Recorders that point at the same log produce one
 * sequence, so a test can check the order of calls between, say, pose, sound and shake with a
 * single comparison. Each recorder's log pointer starts null, is not owned and is used unchecked:
 * set it before the first recorded call and keep the log alive as long as the recorder is called.
 * A thrown error leaves from inside the override, straight into the calling code.
 */
#pragma once
// Recording stand-ins for what the feedback hub and the effect player fan out to: the wizard
// visual, the flash and barrier overlays, the sound pool, the vibration player and the camera
// shake. Each call is written as one short line ("pose:Hit", "sound:ForceOrbCast",
// "haptic:Light", "shake:0.07") into a shared log; a line equal to `throwOn` throws after it is
// written, to check which calls the hub guards.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Scene.h"
#include "game/contracts/INetworkedObject.h"
#include "game/presentation/CameraShakeController.h"
#include "game/presentation/GameAudioController.h"
#include "game/presentation/HapticFeedbackController.h"
#include "game/presentation/OrvelleDuelistVisual.h"
#include "game/presentation/ParticipantStatePresentation.h"
#include "game/presentation/ParticipantVisualFeedback.h"

namespace feedbacktest {

// %g keeps six significant digits and drops trailing zeros, so 0.07f, slightly off once widened to
// double, still prints as 0.07, and 1.0f prints as 1.
inline std::string Num(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", double(v));
  return text;
}

struct CallLog {
  std::vector<std::string> lines;
  // Has to match the whole line, numbers included: "pose:Hit" does not match "pose:Hit(0.5)".
  std::string throwOn;
  void Add(const std::string& line) {
    lines.push_back(line);
    if (line == throwOn) throw std::runtime_error("boom " + line);
  }
  std::string Joined() const {
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : " ") + l;
    return out;
  }
};

struct RecordingVisual : game::OrvelleDuelistVisual {
  CallLog* log = nullptr;
  engine::Entity* anchor = nullptr;
  // Throws before anything is logged, so a failing hit leaves no line, whereas a throwOn match
  // does.
  bool hitThrows = false;
  engine::Entity* RightHandSpellAnchor() const override { return anchor; }
  void PlayCast(game::SpellId spell) override { log->Add("pose:Cast(" + game::ToString(spell) + ")"); }
  void PlayForceOrbCast() override { log->Add("pose:ForceOrbCast"); }
  void PlayRepulseCast() override { log->Add("pose:RepulseCast"); }
  void PlayBlinkArrival() override { log->Add("pose:BlinkArrival"); }
  void PlayHit(const engine::Vec3&, float magnitude) override {
    if (hitThrows) throw std::runtime_error("wizard rig broken");
    log->Add("pose:Hit(" + Num(magnitude) + ")");
  }
  void PlayElimination() override { log->Add("pose:Elimination"); }
};

struct RecordingFlash : game::ParticipantVisualFeedback {
  CallLog* log = nullptr;
  void Flash(const engine::Color& c, float duration) override {
    log->Add("flash:" + Num(c.r) + "," + Num(c.g) + "," + Num(c.b) + "/" + Num(duration));
  }
};

struct RecordingBarrier : game::ParticipantStatePresentation {
  CallLog* log = nullptr;
  void Block() override { log->Add("block"); }
};

struct RecordingAudio : game::GameAudioController {
  CallLog* log = nullptr;
  // Clips are told apart by pointer, not by content. The null check matters because an unset clip
  // member is null too: without it a null clip could be reported as "repulse".
  std::string ClipName(const std::shared_ptr<const engine::AudioClip>& clip) const {
    if (clip && clip == repulseClip) return "repulse";
    if (clip && clip == blinkClip) return "blink";
    if (clip && clip == eliminationClip) return "elimination";
    return "?";
  }
  // The position is left out of the line, so a test cannot check it through the log.
  void PlayOneShot(const std::shared_ptr<const engine::AudioClip>& clip, const engine::Vec3&, float blend,
                   float volume, int priority) override {
    log->Add("sound:" + ClipName(clip) + "(" + Num(blend) + "," + Num(volume) + "," + std::to_string(priority) + ")");
  }
  void PlayForceOrbCast(const engine::Vec3&) override { log->Add("sound:ForceOrbCast"); }
  void PlayForceOrbHit(const engine::Vec3&) override { log->Add("sound:ForceOrbHit"); }
  void PlayRoundWin() override { log->Add("sound:RoundWin"); }
  void PlayMatchWin() override { log->Add("sound:MatchWin"); }
  void PlayUpgradeSelected() override { log->Add("sound:UpgradeSelected"); }
  void PlayUiConfirm() override { log->Add("sound:UiConfirm"); }
  // The cue is written as its enumerator's number, so reordering the enumeration changes the
  // expected text; number 3 with local set gives "sound:Cue3(local)".
  void PlayCompetitive(game::CompetitiveSpellCue cue, const engine::Vec3&, bool local) override {
    log->Add("sound:Cue" + std::to_string(int(cue)) + (local ? "(local)" : "(remote)"));
  }
};

struct RecordingHaptics : game::HapticFeedbackController {
  CallLog* log = nullptr;
  void LightImpact() override { log->Add("haptic:Light"); }
  void MediumImpact() override { log->Add("haptic:Medium"); }
  void Elimination() override { log->Add("haptic:Elimination"); }
  void UpgradeSelected() override { log->Add("haptic:Upgrade"); }
};

struct RecordingShake : game::CameraShakeController {
  CallLog* log = nullptr;
  // Only the intensity is logged; a change in the second argument goes unseen.
  void Shake(float intensity, float) override { log->Add("shake:" + Num(intensity)); }
};

// The networked-object answer of an online participant.
struct NetworkedObject : engine::Component, game::INetworkedObject {
  bool ownedHere = false;
  bool IsSpawnedAndOwnedHere() const override { return ownedHere; }
};

}  // namespace feedbacktest
