#pragma once
// An animation controller: parameters, states of keyframed clips over child transforms, and
// any-state transitions. Loaded by resource name (Resources::Load<AnimationController>), shared
// read-only by every Animator that plays it.
//
// File format (every object is read with JsonReader: unknown keys are refused):
// {
//   "parameters": [ { "name": "State", "type": "int", "default": 0 },
//                   { "name": "Speed", "type": "float", "default": 0.0 },
//                   { "name": "Grounded", "type": "bool", "default": true } ],
//   "defaultState": "Idle",                    // optional; the first state otherwise
//   "states": [
//     { "name": "Idle", "speed": 1.0,          // playback rate, >= 0 (default 1)
//       "speedParameter": "Speed",             // optional float parameter multiplying the rate
//       "clip": CLIP },                        // a state has either "clip" or "blend"
//     { "name": "Cast",
//       "blend": { "parameter": "CastPose",    // float parameter
//                  "clips": [ { "threshold": 0, "clip": CLIP }, ... ] } }  // ascending thresholds
//   ],
//   "transitions": [                           // from any state, tried in order
//     { "to": "Move", "duration": 0.15,        // crossfade seconds, >= 0
//       "conditions": [ { "parameter": "State", "equals": 1 },     // int
//                       { "parameter": "Speed", "greater": 0.1 },  // float (or "less")
//                       { "parameter": "Grounded", "is": true } ] } ]  // bool
// }
// CLIP = { "length": 1.0, "loop": true,        // seconds (> 0); once clips hold their last key
//          "curves": [ { "path": "Body/RightArm",   // child of the animator's object, '/' between names
//                        "position": [[t, x, y, z], ...],
//                        "rotation": [[t, x, y, z], ...],        // Euler degrees, or
//                                    [[t, x, y, z, w], ...],     // a quaternion (normalised)
//                        "scale":    [[t, x, y, z], ...] } ] }
// Keys are in ascending time within 0..length; values between keys are linear, rotations slerped.
// Euler order: roll about Z first, then pitch about X, then yaw about Y (q = Y * X * Z).
// A transition fires when all its conditions hold and its target is not the state playing.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class JsonReader;

enum class AnimationParameterType { Int, Float, Bool };

struct AnimationParameter {
  std::string name;
  AnimationParameterType type = AnimationParameterType::Float;
  float defaultValue = 0.0f;  // ints and bools (0/1) are kept as floats too
};

// One animated channel of one child: which path and which of position, rotation, scale.
enum class AnimationChannel { Position, Rotation, Scale };
struct AnimationTrack {
  std::string path;
  AnimationChannel channel = AnimationChannel::Position;
};

struct VectorKey {
  float time = 0.0f;
  Vec3 value{0.0f};
};
struct RotationKey {
  float time = 0.0f;
  Quat value{1.0f, 0.0f, 0.0f, 0.0f};
};

struct AnimationCurve {
  int track = 0;  // index into AnimationController::Tracks()
  std::vector<VectorKey> vectors;      // position and scale tracks
  std::vector<RotationKey> rotations;  // rotation tracks
};

struct AnimationClip {
  float length = 1.0f;
  bool loop = true;
  std::vector<AnimationCurve> curves;
  // Clip-local time for a state time: wrapped when looping, held at the end otherwise.
  float LocalTime(double stateTime) const;
};

struct AnimationBlendEntry {
  float threshold = 0.0f;
  AnimationClip clip;
};

struct AnimationState {
  std::string name;
  float speed = 1.0f;
  int speedParameter = -1;  // float parameter index, or none
  int blendParameter = -1;  // float parameter index when the state is a blend
  std::vector<AnimationBlendEntry> clips;  // one entry (threshold unused) for a plain clip
};

enum class AnimationConditionKind { Equals, Greater, Less, Is };
struct AnimationCondition {
  int parameter = 0;
  AnimationConditionKind kind = AnimationConditionKind::Equals;
  float value = 0.0f;
};

struct AnimationTransition {
  int to = 0;
  float duration = 0.0f;
  std::vector<AnimationCondition> conditions;
};

class AnimationController {
 public:
  static std::shared_ptr<AnimationController> FromJson(const nlohmann::json& doc, std::string& error);

  const std::vector<AnimationParameter>& Parameters() const { return parameters_; }
  const std::vector<AnimationTrack>& Tracks() const { return tracks_; }
  const std::vector<AnimationState>& States() const { return states_; }
  const std::vector<AnimationTransition>& Transitions() const { return transitions_; }
  int DefaultState() const { return defaultState_; }

  int FindParameter(std::string_view name) const;
  int FindState(std::string_view name) const;

 private:
  bool ReadParameters(JsonReader& reader);
  bool ReadStates(JsonReader& reader);
  bool ReadState(JsonReader& reader, AnimationState& state);
  bool ReadClip(JsonReader& reader, AnimationClip& clip);
  bool ReadCurve(JsonReader& reader, const AnimationClip& clip, AnimationClip& out);
  bool ReadTransitions(JsonReader& reader);
  int ParameterOfType(JsonReader& reader, const char* key, const std::string& name, AnimationParameterType type,
                      bool anyType);
  int TrackFor(const std::string& path, AnimationChannel channel);

  std::vector<AnimationParameter> parameters_;
  std::vector<AnimationTrack> tracks_;
  std::vector<AnimationState> states_;
  std::vector<AnimationTransition> transitions_;
  int defaultState_ = 0;
};

// Euler degrees as documented above (Z, then X, then Y).
Quat AnimationEulerDegrees(const Vec3& degrees);

}  // namespace engine
