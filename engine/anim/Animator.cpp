/*
 * Plays keyframed states on child transforms, driven by one per-world list of enabled animators
 * that a frame hook walks. Binding turns the controller's tracks into parallel arrays of targets
 * and poses, so index i means the same track in the targets, rest, current, fade and scratch
 * buffers. Each evaluation picks a transition, advances the state time, samples into a scratch
 * pose, blends it with the fade's starting pose and writes the result to the transforms. Setters
 * only store parameter values; they take effect at the next evaluation. Binding must succeed
 * before anything is sampled or written.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/FrameHooks.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {

namespace {

// The enabled animators of a world, posed by the frame hook in the order they were enabled.
struct AnimatorSystem {
  std::vector<Animator*> animators;  // unlinked on disable, before an animator goes away
};

// The hook is installed once, when the slot is still empty, and serves animators added later. It
// keeps the world pointer and a reference to the list, so both must stay at their addresses while
// the hook exists. The loop reads the size on each pass and indexes instead of iterating, so an
// append during evaluation does not break it.
void Register(World& world, Animator& animator) {
  AnimatorSystem& system = world.Slot<AnimatorSystem>();
  system.animators.push_back(&animator);
  FrameHooks& hooks = world.Slot<FrameHooks>();
  if (!hooks.Animate) {
    World* owner = &world;
    hooks.Animate = [owner, &system] {
      const float delta = owner->GetTime().DeltaTime();
      for (std::size_t i = 0; i < system.animators.size(); ++i) system.animators[i]->Evaluate(delta);
    };
  }
}

void Unregister(World& world, Animator& animator) {
  // Looks the slot up without creating it; removing an animator that is not listed changes
  // nothing.
  if (AnimatorSystem* system = world.FindSlot<AnimatorSystem>()) std::erase(system->animators, &animator);
}

// Needs at least one key, in ascending time. Times outside the keys hold the first or last value.
// In between, the first key at or after t ends the segment, and its predecessor lies strictly
// before t, so the divisor is positive. With keys at 0 and 0.5, t = 0.125 gives weight 0.25.
Vec3 SampleVectors(const std::vector<VectorKey>& keys, float t) {
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const VectorKey& a = keys[i - 1];
      const VectorKey& b = keys[i];
      return glm::mix(a.value, b.value, (t - a.time) / (b.time - a.time));
    }
  }
  // Only a NaN time gets here, since it fails every comparison above.
  return keys.back().value;
}

Quat SampleRotations(const std::vector<RotationKey>& keys, float t) {
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const RotationKey& a = keys[i - 1];
      const RotationKey& b = keys[i];
      // Slerp turns at constant angular speed and takes the shorter arc, which a component-wise
      // mix would not do.
      return glm::slerp(a.value, b.value, (t - a.time) / (b.time - a.time));
    }
  }
  return keys.back().value;
}

}  // namespace

// 32-bit FNV-1a. The cast to unsigned char keeps bytes above 127 from being sign-extended, so an
// id is the same whether char is signed or not. The multiplication wraps modulo 2^32 by design.
std::uint32_t Animator::ParameterId(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

void Animator::SetController(std::string_view resourceName) {
  World& world = GetScene().GetWorld();
  SetController(world.GetResources().Load<AnimationController>(resourceName));
}

void Animator::SetController(std::shared_ptr<const AnimationController> controller) {
  if (bound_) {
    // Must run before controller_ is replaced, because WritePose reads the channels from the old
    // controller's tracks.
    for (std::size_t i = 0; i < targets_.size(); ++i) pose_[i] = rest_[i];
    WritePose();
  }
  controller_ = std::move(controller);
  bound_ = false;
  bindError_.clear();
  parameters_.clear();
  parameterIds_.clear();
  state_ = -1;
  if (!controller_) return;
  for (const AnimationParameter& p : controller_->Parameters()) {
    parameters_.push_back(p.defaultValue);
    parameterIds_.push_back(ParameterId(p.name));
  }
  // Before waking (a scene or template still building), binding waits for OnEnabled.
  if (IsAwake()) Rebind();
}

// Targets, poses and playback state are not copied: the clone starts unbound with an empty bind
// error, so its own OnEnabled binds it.
std::unique_ptr<Component> Animator::Clone() const {
  auto copy = std::make_unique<Animator>();
  copy->controller_ = controller_;
  copy->parameters_ = parameters_;
  copy->parameterIds_ = parameterIds_;
  return copy;
}

// On failure targets and rest are emptied and bound_ stays false, which makes Evaluate and Play
// return early. Parameters are left untouched either way.
bool Animator::Rebind() {
  if (!controller_) return false;
  // Puts the old targets back to their rest pose, so the rest found now is not an animated one.
  if (bound_) {
    for (std::size_t i = 0; i < targets_.size(); ++i) pose_[i] = rest_[i];
    WritePose();
  }
  bound_ = false;
  bindError_.clear();
  const auto& tracks = controller_->Tracks();
  targets_.assign(tracks.size(), Ref<Entity>());
  rest_.assign(tracks.size(), Pose{});
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    Entity* target = Owner().FindChild(tracks[i].path);
    if (!target) {
      bindError_ = "Animator on " + JsonReader::Quote(Owner().Name()) + ": the controller animates the missing path " +
                   JsonReader::Quote(tracks[i].path);
      Log::Error(bindError_, this);
      targets_.clear();
      rest_.clear();
      return false;
    }
    targets_[i] = target;
    const Transform& t = target->GetTransform();
    switch (tracks[i].channel) {
      case AnimationChannel::Position: rest_[i].vector = t.LocalPosition(); break;
      case AnimationChannel::Rotation: rest_[i].rotation = t.LocalRotation(); break;
      case AnimationChannel::Scale: rest_[i].vector = t.LocalScale(); break;
    }
  }
  // Gives every buffer one entry per track, so later copies fit in place. This has to precede
  // EnterState, which copies pose_ into from_.
  pose_ = rest_;
  from_ = rest_;
  scratch_ = rest_;
  scratchB_ = rest_;
  bound_ = true;
  EnterState(controller_->DefaultState(), 0.0f);
  return true;
}

int Animator::ParameterIndex(std::string_view name, AnimationParameterType type) const {
  if (!controller_) return -1;
  const int index = controller_->FindParameter(name);
  if (index < 0 || controller_->Parameters()[index].type != type) return -1;
  return index;
}

// Matches id and type together, so equal hashes of parameters with different types are still told
// apart. Relies on parameterIds_ having the order of the controller's parameters.
int Animator::ParameterIndex(std::uint32_t id, AnimationParameterType type) const {
  if (!controller_) return -1;
  for (std::size_t i = 0; i < parameterIds_.size(); ++i) {
    if (parameterIds_[i] == id && controller_->Parameters()[i].type == type) return static_cast<int>(i);
  }
  return -1;
}

bool Animator::SetInteger(std::string_view name, std::int32_t value) {
  return SetInteger(ParameterId(name), value);
}
bool Animator::SetFloat(std::string_view name, float value) { return SetFloat(ParameterId(name), value); }
bool Animator::SetBool(std::string_view name, bool value) {
  const int index = ParameterIndex(name, AnimationParameterType::Bool);
  if (index < 0) return false;
  parameters_[index] = value ? 1.0f : 0.0f;
  return true;
}
bool Animator::SetInteger(std::uint32_t id, std::int32_t value) {
  const int index = ParameterIndex(id, AnimationParameterType::Int);
  if (index < 0) return false;
  // Stored as a float, which is exact up to 2^24; 16777217 would be kept as 16777216.
  parameters_[index] = static_cast<float>(value);
  return true;
}
bool Animator::SetFloat(std::uint32_t id, float value) {
  const int index = ParameterIndex(id, AnimationParameterType::Float);
  // Refuses NaN and infinity, which would otherwise reach the conditions, blend weights and
  // playback speed.
  if (index < 0 || !std::isfinite(value)) return false;
  parameters_[index] = value;
  return true;
}
std::int32_t Animator::GetInteger(std::string_view name) const {
  const int index = ParameterIndex(name, AnimationParameterType::Int);
  return index < 0 ? 0 : static_cast<std::int32_t>(parameters_[index]);
}
float Animator::GetFloat(std::string_view name) const {
  const int index = ParameterIndex(name, AnimationParameterType::Float);
  return index < 0 ? 0.0f : parameters_[index];
}
bool Animator::GetBool(std::string_view name) const {
  const int index = ParameterIndex(name, AnimationParameterType::Bool);
  return index >= 0 && parameters_[index] != 0.0f;
}

const std::string& Animator::CurrentState() const {
  // Static, so the returned reference stays valid after the call.
  static const std::string none;
  if (!bound_ || state_ < 0) return none;
  return controller_->States()[state_].name;
}

// Playing the current state restarts it from time zero. The transforms change at the next
// Evaluate.
bool Animator::Play(std::string_view state) {
  if (!bound_) return false;
  const int index = controller_->FindState(state);
  if (index < 0) return false;
  EnterState(index, 0.0f);
  return true;
}

// from_ takes the pose last written, not the old state's own pose, so interrupting a crossfade
// halfway continues from the blended pose without a jump.
void Animator::EnterState(int state, float fade) {
  from_ = pose_;  // same size: a copy, no allocation
  state_ = state;
  stateTime_ = 0.0;
  fadeDuration_ = fade;
  fadeElapsed_ = 0.0f;
}

// A transition without conditions always holds. Equals and Is compare floats exactly, which suits
// whole numbers and 0/1. The negated comparisons make a NaN fail.
bool Animator::ConditionsHold(const AnimationTransition& transition) const {
  for (const AnimationCondition& c : transition.conditions) {
    const float value = parameters_[c.parameter];
    switch (c.kind) {
      case AnimationConditionKind::Equals:
      case AnimationConditionKind::Is:
        if (value != c.value) return false;
        break;
      case AnimationConditionKind::Greater:
        if (!(value > c.value)) return false;
        break;
      case AnimationConditionKind::Less:
        if (!(value < c.value)) return false;
        break;
    }
  }
  return true;
}

namespace {
// Writes only the channels the clip has curves for, so the caller fills `out` first. It is a
// template because Animator's Pose is private and cannot be named here.
template <class Poses>
void SampleClip(const AnimationClip& clip, double stateTime, const std::vector<AnimationTrack>& tracks, Poses& out) {
  const float t = clip.LocalTime(stateTime);
  for (const AnimationCurve& curve : clip.curves) {
    if (tracks[curve.track].channel == AnimationChannel::Rotation) {
      out[curve.track].rotation = SampleRotations(curve.rotations, t);
    } else {
      out[curve.track].vector = SampleVectors(curve.vectors, t);
    }
  }
}
}  // namespace

void Animator::SampleState(int stateIndex, double time, std::vector<Pose>& out) {
  const AnimationState& state = controller_->States()[stateIndex];
  const auto& tracks = controller_->Tracks();
  // Starting from rest keeps channels this state does not animate from showing values left by the
  // previous sample.
  std::copy(rest_.begin(), rest_.end(), out.begin());
  if (state.blendParameter < 0 || state.clips.size() == 1) {
    SampleClip(state.clips.front().clip, time, tracks, out);
    return;
  }
  const float value = parameters_[state.blendParameter];
  const auto& clips = state.clips;
  if (value <= clips.front().threshold) {
    SampleClip(clips.front().clip, time, tracks, out);
    return;
  }
  if (value >= clips.back().threshold) {
    SampleClip(clips.back().clip, time, tracks, out);
    return;
  }
  // Finds the first threshold not below the value. For thresholds 0, 1, 3 and value 2, upper
  // becomes 2 and w is (2 - 1) / (3 - 1) = 0.5.
  std::size_t upper = 1;
  while (upper < clips.size() - 1 && value > clips[upper].threshold) ++upper;
  const AnimationBlendEntry& a = clips[upper - 1];
  const AnimationBlendEntry& b = clips[upper];
  const float w = (value - a.threshold) / (b.threshold - a.threshold);
  // `out` takes the lower clip, scratchB_ the upper one; both start from the rest pose.
  std::vector<Pose>& upperPose = scratchB_;
  std::copy(rest_.begin(), rest_.end(), upperPose.begin());
  // Both clips get the same state time, and each wraps or holds it by its own length. `out` must
  // not be scratchB_ itself.
  SampleClip(a.clip, time, tracks, out);
  SampleClip(b.clip, time, tracks, upperPose);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i].vector = glm::mix(out[i].vector, upperPose[i].vector, w);
    out[i].rotation = glm::slerp(out[i].rotation, upperPose[i].rotation, w);
  }
}

void Animator::Evaluate(float deltaTime) {
  if (!bound_ || state_ < 0) return;
  if (!std::isfinite(deltaTime) || deltaTime < 0.0f) deltaTime = 0.0f;
  for (const AnimationTransition& t : controller_->Transitions()) {
    // Skipping the current state stops a transition whose conditions stay true from restarting it
    // every frame. The first match wins, so order in the controller is priority.
    if (t.to != state_ && ConditionsHold(t)) {
      EnterState(t.to, t.duration);
      break;
    }
  }
  const AnimationState& state = controller_->States()[state_];
  float speed = state.speed;
  if (state.speedParameter >= 0) speed *= parameters_[state.speedParameter];
  if (!std::isfinite(speed) || speed < 0.0f) speed = 0.0f;
  stateTime_ += static_cast<double>(deltaTime) * speed;
  // The fade advances by the plain delta, not scaled by the state's speed, so a slowed or stopped
  // state still fades in on time.
  fadeElapsed_ += deltaTime;

  SampleState(state_, stateTime_, scratch_);
  // With a duration of 0.25 and steps of 0.125, the first frame blends at 0.5 and the second takes
  // the new state fully. A zero duration skips the division.
  if (fadeDuration_ > 0.0f && fadeElapsed_ < fadeDuration_) {
    const float w = fadeElapsed_ / fadeDuration_;
    for (std::size_t i = 0; i < pose_.size(); ++i) {
      pose_[i].vector = glm::mix(from_[i].vector, scratch_[i].vector, w);
      pose_[i].rotation = glm::slerp(from_[i].rotation, scratch_[i].rotation, w);
    }
  } else {
    std::copy(scratch_.begin(), scratch_.end(), pose_.begin());
  }
  WritePose();
}

void Animator::WritePose() {
  const auto& tracks = controller_->Tracks();
  for (std::size_t i = 0; i < targets_.size(); ++i) {
    Entity* target = targets_[i].Get();
    // A target that no longer resolves is skipped; the other tracks are still written.
    if (!target) continue;
    Transform& t = target->GetTransform();
    switch (tracks[i].channel) {
      case AnimationChannel::Position: t.SetLocalPosition(pose_[i].vector); break;
      case AnimationChannel::Rotation: t.SetLocalRotation(glm::normalize(pose_[i].rotation)); break;
      case AnimationChannel::Scale: t.SetLocalScale(pose_[i].vector); break;
    }
  }
}

void Animator::OnEnabled() {
  // A failed binding leaves its error set, so enabling again does not retry or log again; Rebind
  // or SetController does.
  if (controller_ && !bound_ && bindError_.empty()) Rebind();
  if (!registered_) {
    Register(GetScene().GetWorld(), *this);
    registered_ = true;
  }
}

void Animator::OnDisabled() {
  if (!registered_) return;
  Unregister(GetScene().GetWorld(), *this);
  registered_ = false;
}

// The registered_ flag makes this harmless after an earlier disable.
void Animator::OnDestroyed() { OnDisabled(); }

}  // namespace engine
