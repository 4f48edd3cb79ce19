#pragma once
// Plays an AnimationController on the children of its object. Every frame, after the OnFrame
// pass and before OnAfterFrame (FrameHooks::Animate), each enabled animator advances on scaled
// game time (a paused game freezes it), fires the first any-state transition whose conditions
// hold, and writes the local position, rotation and scale of every channel its controller
// animates (a state that leaves a channel alone writes the pose found at binding). Procedural
// motion in OnAfterFrame therefore layers on top of the animated pose.
//
// Binding resolves every curve path below the animator's object. A path that does not exist
// refuses the controller: one error naming the path, and the animator does nothing (as for a
// controller resource that fails to load). Rebind() resolves again after the hierarchy changed.
// A crossfade blends from the pose held when the transition fired to the new state over the
// transition's duration. Steady playback allocates nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationController.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class Entity;

class Animator : public Component {
 public:
  // The controller by resource name ("Duelist/DuelistAnimation"), or an already loaded one.
  // Binds at once when awake, else when first enabled.
  void SetController(std::string_view resourceName);
  void SetController(std::shared_ptr<const AnimationController> controller);
  const AnimationController* Controller() const { return controller_.get(); }
  // A controller is set and bound to this hierarchy.
  bool HasController() const { return bound_; }
  // Why the last binding failed ("" when it did not).
  const std::string& BindError() const { return bindError_; }

  // Parameters by name or by ParameterId(name). Unknown names (or a wrong type) do nothing and
  // read as the type's zero.
  static std::uint32_t ParameterId(std::string_view name);
  bool SetInteger(std::string_view name, std::int32_t value);
  bool SetFloat(std::string_view name, float value);
  bool SetBool(std::string_view name, bool value);
  bool SetInteger(std::uint32_t id, std::int32_t value);
  bool SetFloat(std::uint32_t id, float value);
  std::int32_t GetInteger(std::string_view name) const;
  float GetFloat(std::string_view name) const;
  bool GetBool(std::string_view name) const;

  // Name of the state playing ("" without a bound controller).
  const std::string& CurrentState() const;
  // Jumps to a state at once (no crossfade); false for an unknown state.
  bool Play(std::string_view state);
  // Resolves the child paths again, keeps parameters, and restarts at the default state.
  bool Rebind();

  // Advances by `deltaTime` seconds and writes the pose (the frame hook calls it).
  void Evaluate(float deltaTime);

  // A copy plays the same controller with the same parameter values, bound to its own children.
  std::unique_ptr<Component> Clone() const override;

  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  struct Pose {
    Vec3 vector{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };
  int ParameterIndex(std::string_view name, AnimationParameterType type) const;
  int ParameterIndex(std::uint32_t id, AnimationParameterType type) const;
  void EnterState(int state, float fade);
  void SampleState(int state, double time, std::vector<Pose>& out);
  bool ConditionsHold(const AnimationTransition& transition) const;
  void WritePose();

  std::shared_ptr<const AnimationController> controller_;
  bool bound_ = false;
  std::string bindError_;
  std::vector<float> parameters_;
  std::vector<std::uint32_t> parameterIds_;
  std::vector<Ref<Entity>> targets_;  // one per track
  std::vector<Pose> rest_;            // the pose found at binding, per track
  std::vector<Pose> pose_;            // the pose written last
  std::vector<Pose> from_;            // the pose a crossfade starts from
  std::vector<Pose> scratch_;
  std::vector<Pose> scratchB_;
  int state_ = -1;
  double stateTime_ = 0.0;
  float fadeDuration_ = 0.0f;
  float fadeElapsed_ = 0.0f;
  bool registered_ = false;
};

}  // namespace engine
