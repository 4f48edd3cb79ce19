/*
 * Builds an AnimationController from a JSON document, checking it as it reads. FromJson reads
 * parameters, then states with their clips and curves, then transitions, because later sections
 * name earlier ones and those names are resolved to indices on the spot. Each nested element gets
 * its own JsonReader, and the parent adopts it before the element is stored, so an error climbs to
 * the top and makes FromJson return null. Curves from all clips share one controller-wide track
 * list, keyed by path and channel.
 */
#include "engine/anim/AnimationController.h"

#include <cmath>

#include "engine/core/JsonReader.h"

namespace engine {

namespace {

// Leaves the output untouched and returns false for an unknown name, so the caller can report the
// text it was given.
bool ParseType(const std::string& text, AnimationParameterType& out) {
  if (text == "int") out = AnimationParameterType::Int;
  else if (text == "float") out = AnimationParameterType::Float;
  else if (text == "bool") out = AnimationParameterType::Bool;
  else return false;
  return true;
}

const char* TypeName(AnimationParameterType type) {
  switch (type) {
    case AnimationParameterType::Int: return "int";
    case AnimationParameterType::Float: return "float";
    case AnimationParameterType::Bool: return "bool";
  }
  return "?";
}

// The type test comes first because get<double>() throws on a JSON value such as a string or an
// object.
bool FiniteNumber(const nlohmann::json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

// Reads [[t, ...], ...] rows of `width` numbers after the time (or `altWidth`, 0 for none).
bool ReadKeyRows(JsonReader& reader, const char* key, float length, std::size_t width, std::size_t altWidth,
                 std::vector<std::vector<float>>& rows) {
  // An absent list is not a failure in itself; the result then depends on whether the reader has
  // recorded an error.
  const nlohmann::json* list = reader.List(key, "a list of keys");
  if (!list) return reader.Ok();
  if (list->empty()) {
    reader.FailField(key, "has no keys");
    return false;
  }
  // Starts below zero so that a first key at time 0 passes the strictly-after test further down.
  float previous = -1.0f;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const nlohmann::json& row = (*list)[i];
    const std::string where = "key " + std::to_string(i);
    // The extra column is the time. Rotations are read with width 3 and altWidth 4, so rows of 4
    // or 5 numbers pass, while positions and scales accept only 4.
    if (!row.is_array() || (row.size() != width + 1 && (altWidth == 0 || row.size() != altWidth + 1))) {
      reader.FailField(key, where + " must be [time, " + std::to_string(width) + " numbers]");
      return false;
    }
    std::vector<float> values;
    for (const auto& v : row) {
      if (!FiniteNumber(v)) {
        reader.FailField(key, where + " holds " + JsonReader::Shown(v) + ", not a finite number");
        return false;
      }
      values.push_back(v.get<float>());
    }
    if (values[0] < 0.0f || values[0] > length) {
      reader.FailField(key, where + " lies outside the clip (0.." + std::to_string(length) + " s)");
      return false;
    }
    // Times must rise strictly, so neighbouring keys always have a gap between them. Keys at 0,
    // 0.5 and 0.5 fail at key 2.
    if (values[0] <= previous) {
      reader.FailField(key, where + " is not after the key before it");
      return false;
    }
    previous = values[0];
    rows.push_back(std::move(values));
  }
  return true;
}

}  // namespace

// The rightmost factor acts first: a vector is turned about Forward by z, then about Right by x,
// then about Up by y. Changing the order of the factors changes the pose whenever more than one
// angle is non-zero.
Quat AnimationEulerDegrees(const Vec3& degrees) {
  const Vec3 r = glm::radians(degrees);
  return glm::angleAxis(r.y, Up) * glm::angleAxis(r.x, Right) * glm::angleAxis(r.z, Forward);
}

// Maps time spent in a state to a time inside the clip. With a length of 2 s, a state time of 5 s
// gives 1 s when looping and 2 s when not; a looping clip at exactly 4 s is back at 0.
float AnimationClip::LocalTime(double stateTime) const {
  if (stateTime <= 0.0) return 0.0f;
  if (!loop) return stateTime >= length ? length : static_cast<float>(stateTime);
  // The remainder is taken in double and narrowed afterwards, so a state that has run for a long
  // time keeps its precision. ReadClip asks for a length of at least 0.001, which keeps the
  // divisor above zero.
  return static_cast<float>(std::fmod(stateTime, static_cast<double>(length)));
}

// Returns the index of the name, or -1. ReadParameters also uses it to reject duplicates, which
// works because a parameter is appended only after its own check.
int AnimationController::FindParameter(std::string_view name) const {
  for (std::size_t i = 0; i < parameters_.size(); ++i) {
    if (parameters_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int AnimationController::FindState(std::string_view name) const {
  for (std::size_t i = 0; i < states_.size(); ++i) {
    if (states_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Finds the track for this path and channel or appends one. Tracks are only ever added at the end,
// so indices already stored in curves stay valid, and clips that animate the same target share an
// index.
int AnimationController::TrackFor(const std::string& path, AnimationChannel channel) {
  for (std::size_t i = 0; i < tracks_.size(); ++i) {
    if (tracks_[i].path == path && tracks_[i].channel == channel) return static_cast<int>(i);
  }
  tracks_.push_back({path, channel});
  return static_cast<int>(tracks_.size() - 1);
}

std::shared_ptr<AnimationController> AnimationController::FromJson(const nlohmann::json& doc, std::string& error) {
  if (!doc.is_object()) {
    error = "AnimationController must be an object";
    return nullptr;
  }
  auto controller = std::make_shared<AnimationController>();
  JsonReader reader(doc, "AnimationController");
  if (controller->ReadParameters(reader) && controller->ReadStates(reader)) {
    std::string defaultName;
    reader.Text("defaultState", defaultName);
    // An absent or empty name leaves defaultState_ at its initial value. A name that matches no
    // state is an error, not a fallback.
    if (reader.Ok() && !defaultName.empty()) {
      controller->defaultState_ = controller->FindState(defaultName);
      if (controller->defaultState_ < 0) {
        reader.FailField("defaultState", "names the missing state " + JsonReader::Quote(defaultName));
      }
    }
    if (reader.Ok()) controller->ReadTransitions(reader);
  }
  // A failed read discards the partly filled controller, so callers get either a complete one or
  // null with the error text.
  if (!reader.Finish(error)) return nullptr;
  return controller;
}

bool AnimationController::ReadParameters(JsonReader& reader) {
  const nlohmann::json* list = reader.List("parameters", "a list of parameters");
  if (!list) return reader.Ok();
  for (std::size_t i = 0; i < list->size(); ++i) {
    JsonReader entry = reader.Nested((*list)[i], "parameter " + std::to_string(i));
    AnimationParameter p;
    std::string type;
    entry.RequiredText("name", p.name);
    entry.RequiredText("type", type);
    if (entry.Ok() && !ParseType(type, p.type)) entry.FailField("type", "has the unknown value " + JsonReader::Quote(type));
    if (entry.Ok() && FindParameter(p.name) >= 0) entry.FailField("name", "repeats " + JsonReader::Quote(p.name));
    // Whatever its type, a default is stored as a float: true becomes 1, and the integer 3 becomes
    // 3.0.
    if (entry.Ok()) {
      if (p.type == AnimationParameterType::Bool) {
        bool value = false;
        entry.Bool("default", value);
        p.defaultValue = value ? 1.0f : 0.0f;
      } else if (p.type == AnimationParameterType::Int) {
        std::int32_t value = 0;
        entry.Int("default", value);
        p.defaultValue = static_cast<float>(value);
      } else {
        entry.Float("default", p.defaultValue);
      }
    }
    // Adopting before the push keeps a rejected parameter out of the list.
    if (!reader.Adopt(entry)) return false;
    parameters_.push_back(std::move(p));
  }
  return true;
}

// Resolves a parameter name to its index, or records the error against the given key and returns
// -1. Callers check the reader before using the index. With anyType set the type check is skipped,
// which suits conditions, where the operator decides which types are allowed.
int AnimationController::ParameterOfType(JsonReader& reader, const char* key, const std::string& name,
                                         AnimationParameterType type, bool anyType) {
  const int index = FindParameter(name);
  if (index < 0) {
    reader.FailField(key, "names the missing parameter " + JsonReader::Quote(name));
    return -1;
  }
  if (!anyType && parameters_[index].type != type) {
    reader.FailField(key, "names " + JsonReader::Quote(name) + ", which is not a " + TypeName(type) + " parameter");
    return -1;
  }
  return index;
}

bool AnimationController::ReadStates(JsonReader& reader) {
  const nlohmann::json* list = reader.List("states", "a list of states");
  // A list of the wrong kind has already been reported here; the next test covers one that is
  // missing or empty, since a controller needs at least one state.
  if (!reader.Ok()) return false;
  if (!list || list->empty()) {
    reader.Fail("has no states");
    return false;
  }
  for (std::size_t i = 0; i < list->size(); ++i) {
    JsonReader entry = reader.Nested((*list)[i], "state " + std::to_string(i));
    AnimationState state;
    // The return value is not needed, because success or failure is read from the entry itself.
    ReadState(entry, state);
    if (entry.Ok() && FindState(state.name) >= 0) entry.FailField("name", "repeats " + JsonReader::Quote(state.name));
    if (!reader.Adopt(entry)) return false;
    states_.push_back(std::move(state));
  }
  return true;
}

// Fills one state from either a single clip or a blend of several. Both forms end up in
// state.clips, so a state that was read successfully has at least one entry.
bool AnimationController::ReadState(JsonReader& reader, AnimationState& state) {
  reader.RequiredText("name", state.name);
  reader.Float("speed", state.speed, 0.0f, 1000.0f);
  std::string speedName;
  reader.Text("speedParameter", speedName);
  if (!reader.Ok()) return false;
  if (!speedName.empty()) {
    state.speedParameter = ParameterOfType(reader, "speedParameter", speedName, AnimationParameterType::Float, false);
  }
  const bool hasClip = reader.Has("clip");
  const bool hasBlend = reader.Has("blend");
  // The two flags are equal when both fields are present and when neither is, so one comparison
  // rejects both cases.
  if (reader.Ok() && hasClip == hasBlend) reader.Fail("needs exactly one of \"clip\" and \"blend\"");
  if (!reader.Ok()) return false;
  if (hasClip) {
    const nlohmann::json* raw = reader.Raw("clip");
    JsonReader clipReader = reader.Nested(*raw, "clip");
    AnimationBlendEntry entry;
    ReadClip(clipReader, entry.clip);
    if (!reader.Adopt(clipReader)) return false;
    // A plain clip becomes a one-entry list, with its threshold and the state's blendParameter
    // left at their initial values.
    state.clips.push_back(std::move(entry));
    return true;
  }
  const nlohmann::json* raw = reader.Raw("blend");
  JsonReader blend = reader.Nested(*raw, "blend");
  std::string parameter;
  blend.RequiredText("parameter", parameter);
  if (blend.Ok()) state.blendParameter = ParameterOfType(blend, "parameter", parameter, AnimationParameterType::Float, false);
  const nlohmann::json* clips = blend.Ok() ? blend.List("clips", "a list of blend entries") : nullptr;
  if (blend.Ok() && (!clips || clips->empty())) blend.FailField("clips", "has no entries");
  // Ok() is tested before clips is dereferenced: a missing or empty list has already failed the
  // reader, so the pointer is valid inside the loop.
  for (std::size_t i = 0; blend.Ok() && i < clips->size(); ++i) {
    JsonReader e = blend.Nested((*clips)[i], "entry " + std::to_string(i));
    AnimationBlendEntry entry;
    e.Float("threshold", entry.threshold);
    // Reading an absent threshold leaves the initial value without complaint, so presence is
    // checked separately.
    if (e.Ok() && !e.Has("threshold")) e.Fail("needs a \"threshold\"");
    // Thresholds must rise strictly, which keeps the entries sorted and leaves a gap between
    // neighbours. Thresholds 0, 1.5, 1.5 fail at entry 2.
    if (e.Ok() && !state.clips.empty() && entry.threshold <= state.clips.back().threshold) {
      e.FailField("threshold", "is not above the threshold before it");
    }
    const nlohmann::json* clipRaw = e.Ok() ? e.Raw("clip") : nullptr;
    if (e.Ok() && !clipRaw) e.Fail("needs a \"clip\"");
    if (e.Ok()) {
      JsonReader clipReader = e.Nested(*clipRaw, "clip");
      ReadClip(clipReader, entry.clip);
      e.Adopt(clipReader);
    }
    // Leaves the loop rather than the function, so that the final Adopt still passes the error up
    // to the state's reader.
    if (!blend.Adopt(e)) break;
    state.clips.push_back(std::move(entry));
  }
  return reader.Adopt(blend);
}

bool AnimationController::ReadClip(JsonReader& reader, AnimationClip& clip) {
  if (!reader.Has("length")) {
    reader.Fail("needs a \"length\"");
    return false;
  }
  // The length has to be known before the curves, because every key time is checked against it.
  reader.Float("length", clip.length, 0.001f, 3600.0f);
  reader.Bool("loop", clip.loop);
  const nlohmann::json* curves = reader.Ok() ? reader.List("curves", "a list of curves") : nullptr;
  if (!curves) return reader.Ok();
  for (std::size_t i = 0; i < curves->size(); ++i) {
    JsonReader curve = reader.Nested((*curves)[i], "curve " + std::to_string(i));
    // The clip is passed twice: once read-only for its length, once as the place where the curves
    // are added.
    ReadCurve(curve, clip, clip);
    if (!reader.Adopt(curve)) return false;
  }
  return true;
}

// One JSON curve names a path and may animate several channels of it, so it adds one to three
// AnimationCurve entries to the clip, each with its own track.
bool AnimationController::ReadCurve(JsonReader& reader, const AnimationClip& clip, AnimationClip& out) {
  std::string path;
  reader.RequiredText("path", path);
  if (!reader.Ok()) return false;
  const bool any = reader.Has("position") || reader.Has("rotation") || reader.Has("scale");
  if (!any) {
    reader.Fail("animates none of \"position\", \"rotation\", \"scale\"");
    return false;
  }
  const struct {
    const char* key;
    AnimationChannel channel;
  } channels[] = {{"position", AnimationChannel::Position},
                  {"rotation", AnimationChannel::Rotation},
                  {"scale", AnimationChannel::Scale}};
  for (const auto& c : channels) {
    if (!reader.Has(c.key)) continue;
    std::vector<std::vector<float>> rows;
    const bool rotation = c.channel == AnimationChannel::Rotation;
    if (!ReadKeyRows(reader, c.key, clip.length, 3, rotation ? 4 : 0, rows)) return false;
    const int track = TrackFor(path, c.channel);
    // Equal path and channel give the same track index, so this catches a repeat even when it
    // comes from a separate curve element. Only this clip is searched; other clips may use the
    // same track.
    for (const AnimationCurve& existing : out.curves) {
      if (existing.track == track) {
        reader.FailField(c.key, "animates " + JsonReader::Quote(path) + " a second time in this clip");
        return false;
      }
    }
    AnimationCurve curve;
    curve.track = track;
    for (const auto& r : rows) {
      if (!rotation) {
        curve.vectors.push_back({r[0], Vec3(r[1], r[2], r[3])});
      } else if (r.size() == 4) {
        curve.rotations.push_back({r[0], AnimationEulerDegrees(Vec3(r[1], r[2], r[3]))});
      } else {
        // The row holds x, y, z, w after the time, while the constructor takes w first.
        const Quat q(r[4], r[1], r[2], r[3]);
        const float length = glm::length(q);
        // Stored rotations are unit length, so the values are divided by their norm, and a
        // near-zero norm is refused before that division. For example, 0, 0, 0, 2 is stored as 0,
        // 0, 0, 1.
        if (length < 1e-6f) {
          reader.FailField(c.key, "holds a quaternion of zero length");
          return false;
        }
        curve.rotations.push_back({r[0], q / length});
      }
    }
    out.curves.push_back(std::move(curve));
  }
  return true;
}

// Reads the transitions in document order. Each needs a target state and at least one condition,
// and the target is stored as an index, so the states must have been read already.
bool AnimationController::ReadTransitions(JsonReader& reader) {
  const nlohmann::json* list = reader.List("transitions", "a list of transitions");
  if (!list) return reader.Ok();
  for (std::size_t i = 0; i < list->size(); ++i) {
    JsonReader entry = reader.Nested((*list)[i], "transition " + std::to_string(i));
    AnimationTransition t;
    std::string to;
    entry.RequiredText("to", to);
    entry.Float("duration", t.duration, 0.0f, 60.0f);
    if (entry.Ok()) {
      t.to = FindState(to);
      if (t.to < 0) entry.FailField("to", "names the missing state " + JsonReader::Quote(to));
    }
    const nlohmann::json* conditions = entry.Ok() ? entry.List("conditions", "a list of conditions") : nullptr;
    if (entry.Ok() && (!conditions || conditions->empty())) entry.FailField("conditions", "has no conditions");
    for (std::size_t k = 0; entry.Ok() && k < conditions->size(); ++k) {
      JsonReader c = entry.Nested((*conditions)[k], "condition " + std::to_string(k));
      std::string name;
      c.RequiredText("parameter", name);
      AnimationCondition condition;
      // Any type is accepted here because the operator has not been looked at yet; each branch
      // below checks the type it needs.
      if (c.Ok()) condition.parameter = ParameterOfType(c, "parameter", name, AnimationParameterType::Float, true);
      if (c.Ok()) {
        const AnimationParameterType type = parameters_[condition.parameter].type;
        // Counts the operators present, so that a condition with none or with two, such as
        // "greater" and "less" together, is refused. A range takes two conditions.
        const int given = int(c.Has("equals")) + int(c.Has("greater")) + int(c.Has("less")) + int(c.Has("is"));
        if (given != 1) {
          c.Fail("needs exactly one of \"equals\", \"greater\", \"less\", \"is\"");
        } else if (c.Has("equals")) {
          // Reading goes on after a type error, but the failed reader is not adopted below, so the
          // condition is never stored.
          if (type != AnimationParameterType::Int) c.FailField("equals", "needs an int parameter");
          std::int32_t value = 0;
          c.Int("equals", value);
          condition.kind = AnimationConditionKind::Equals;
          condition.value = static_cast<float>(value);
        } else if (c.Has("is")) {
          if (type != AnimationParameterType::Bool) c.FailField("is", "needs a bool parameter");
          bool value = false;
          c.Bool("is", value);
          condition.kind = AnimationConditionKind::Is;
          condition.value = value ? 1.0f : 0.0f;
        } else {
          const char* key = c.Has("greater") ? "greater" : "less";
          if (type == AnimationParameterType::Bool) c.FailField(key, "needs an int or float parameter");
          c.Float(key, condition.value);
          condition.kind = c.Has("greater") ? AnimationConditionKind::Greater : AnimationConditionKind::Less;
        }
      }
      // On failure this only ends the loop; the Adopt after it passes the error on and stops
      // before the transition is stored.
      if (!entry.Adopt(c)) break;
      t.conditions.push_back(condition);
    }
    if (!reader.Adopt(entry)) return false;
    transitions_.push_back(std::move(t));
  }
  return true;
}

}  // namespace engine
