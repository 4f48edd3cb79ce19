/*
 * Checks and converts the fields of one JSON object, writing to a target only once its value has
 * passed. The typed readers fetch their value through Field, which notes the key as read and
 * yields null once a problem is recorded, so a loader can read every field in a row and test the
 * result once at the end. Finish must come last, because it refuses the keys that were not noted
 * by then. A nested object gets its own reader, whose outcome returns through Adopt. The JSON is
 * held by reference and must outlive the reader.
 */
#include "engine/core/JsonReader.h"

#include <cmath>
#include <sstream>

#include "engine/core/LogText.h"

namespace engine {
namespace {

// Default stream precision gives six significant digits, so a limit of 0.1f reads "0.1" in a
// message, not 0.10000000149.
std::string Number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

bool ToFloat(const nlohmann::json& value, float& out) {
  if (!value.is_number()) return false;
  const double number = value.get<double>();
  // Tested as a double before narrowing: 1e39 is finite there but has no finite float value.
  if (!std::isfinite(number) || std::fabs(number) > FLT_MAX) return false;
  out = static_cast<float>(number);
  return true;
}

// Unsigned values are tested first because the library's is_number_integer accepts them too, and a
// huge one could turn negative when read as int64. 3000000000 is refused in this branch.
bool ToInt32(const nlohmann::json& value, std::int32_t& out) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
    out = static_cast<std::int32_t>(v);
    return true;
  }
  if (!value.is_number_integer()) return false;
  const auto v = value.get<std::int64_t>();
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

// On failure `out` may hold the first few elements, so callers pass a temporary and drop it.
template <int N, class V>
bool ToVector(const nlohmann::json& item, V& out) {
  if (!item.is_array() || item.size() != N) return false;
  for (int i = 0; i < N; ++i) {
    if (!ToFloat(item[static_cast<std::size_t>(i)], out[i])) return false;
  }
  return true;
}

}  // namespace

JsonReader::JsonReader(const nlohmann::json& object, std::string context)
    : object_(object), context_(std::move(context)) {
  // Field relies on this failure: with a problem recorded it never calls find on a value that is
  // not an object.
  if (!object_.is_object()) Fail("must be a JSON object");
}

bool JsonReader::Has(std::string_view key) const {
  return object_.is_object() && object_.find(std::string(key)) != object_.end();
}

const nlohmann::json* JsonReader::Field(const char* key) {
  // Noted even when the field is absent or an earlier problem stops the read, since asking for a
  // key is what makes it known to Finish.
  read_.insert(key);
  if (!Ok()) return nullptr;
  auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

const nlohmann::json* JsonReader::Raw(const char* key) { return Field(key); }

// Null comes back both for an absent field and for a wrong shape; only Ok() tells the two apart.
const nlohmann::json* JsonReader::List(const char* key, const char* what) {
  const nlohmann::json* value = Field(key);
  if (value && !value->is_array()) {
    FailField(key, std::string("must be ") + what);
    return nullptr;
  }
  return value;
}

void JsonReader::RequiredText(const char* key, std::string& out) {
  const bool present = Ok() && Has(key);
  if (Ok() && !present) {
    read_.insert(key);
    FailField(key, "is missing");
    return;
  }
  Text(key, out);
  // Ok() comes first so that a wrong type reported by Text is not followed by a check of the
  // untouched `out`.
  if (Ok() && out.find_first_not_of(" \t\r\n") == std::string::npos) FailField(key, "must not be blank");
}

void JsonReader::Text(const char* key, std::string& out) {
  const nlohmann::json* value = Field(key);
  if (!value) return;
  if (!value->is_string()) {
    FailField(key, "must be a text");
    return;
  }
  out = value->get<std::string>();
}

void JsonReader::Float(const char* key, float& out, float minimum, float maximum) {
  const nlohmann::json* value = Field(key);
  if (!value) return;
  if (!value->is_number()) {
    FailField(key, "must be a number");
    return;
  }
  const double number = value->get<double>();
  // The range is checked on the double, so with the default limits 1e300 is refused as too large
  // and the cast below stays within float range.
  if (!std::isfinite(number)) {
    FailField(key, "must be finite");
  } else if (number < minimum) {
    FailField(key, "must be at least " + Number(minimum) + " (is " + Number(number) + ")");
  } else if (number > maximum) {
    FailField(key, "must be at most " + Number(maximum) + " (is " + Number(number) + ")");
  } else {
    out = static_cast<float>(number);
  }
}

void JsonReader::Int(const char* key, std::int32_t& out, std::int32_t minimum, std::int32_t maximum) {
  const nlohmann::json* value = Field(key);
  if (!value) return;
  // The library stores 1.0 as a floating-point number, so it is refused here although its value is
  // whole.
  if (!value->is_number_integer()) {
    FailField(key, "must be a whole number");
    return;
  }
  // Compared unsigned before the int64 read: with the default maximum, 2^64-1 stops here instead
  // of becoming -1 below.
  if (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(maximum)) {
    FailField(key, "must be at most " + std::to_string(maximum));
    return;
  }
  const auto number = value->get<std::int64_t>();
  if (number < minimum) {
    FailField(key, "must be at least " + std::to_string(minimum) + " (is " + std::to_string(number) + ")");
  } else if (number > maximum) {
    FailField(key, "must be at most " + std::to_string(maximum) + " (is " + std::to_string(number) + ")");
  } else {
    out = static_cast<std::int32_t>(number);
  }
}

void JsonReader::Bool(const char* key, bool& out) {
  const nlohmann::json* value = Field(key);
  if (!value) return;
  if (!value->is_boolean()) {
    FailField(key, "must be true or false");
    return;
  }
  out = value->get<bool>();
}

// Elements are collected in a local list that replaces `out` only at the end, so one bad element
// leaves the target as it was. An absent field keeps the old list, while an empty one clears it.
// Element numbers in messages count from 0: in [1, "x"] element 1 is the bad one.
template <class T, class Convert>
void JsonReader::ReadList(const char* key, std::vector<T>& out, const char* what, Convert convert) {
  const std::string shape = std::string("a list of ") + what;
  const nlohmann::json* list = List(key, shape.c_str());
  if (!list) return;
  std::vector<T> values;
  values.reserve(list->size());
  for (std::size_t i = 0; i < list->size(); ++i) {
    T value{};
    if (!convert((*list)[i], value)) {
      FailField(key, "must be " + shape + " (element " + std::to_string(i) + " is not)");
      return;
    }
    values.push_back(value);
  }
  out = std::move(values);
}

void JsonReader::IntList(const char* key, std::vector<std::int32_t>& out, std::int32_t minimum,
                         std::int32_t maximum) {
  const std::string what = "whole numbers from " + std::to_string(minimum) + " to " + std::to_string(maximum);
  ReadList(key, out, what.c_str(), [&](const nlohmann::json& item, std::int32_t& value) {
    return ToInt32(item, value) && value >= minimum && value <= maximum;
  });
}

void JsonReader::FloatList(const char* key, std::vector<float>& out, float minimum, float maximum) {
  const bool bounded = minimum > -FLT_MAX || maximum < FLT_MAX;
  const std::string what =
      bounded ? "numbers from " + Number(minimum) + " to " + Number(maximum) : std::string("finite numbers");
  ReadList(key, out, what.c_str(), [&](const nlohmann::json& item, float& value) {
    return ToFloat(item, value) && value >= minimum && value <= maximum;
  });
}

void JsonReader::Vec2List(const char* key, std::vector<glm::vec2>& out) {
  ReadList(key, out, "[x, z] pairs", ToVector<2, glm::vec2>);
}

void JsonReader::Vec3List(const char* key, std::vector<glm::vec3>& out) {
  ReadList(key, out, "[x, y, z] points", ToVector<3, glm::vec3>);
}

void JsonReader::Color(const char* key, glm::vec4& out) {
  const nlohmann::json* value = Field(key);
  if (!value) return;
  // Filled apart from `out`, so a colour such as [1, 0, 2, 1] that fails the range test changes
  // nothing.
  glm::vec4 color{};
  const bool inRange = ToVector<4>(*value, color) &&
                       glm::all(glm::greaterThanEqual(color, glm::vec4(0.0f))) &&
                       glm::all(glm::lessThanEqual(color, glm::vec4(1.0f)));
  if (!inRange) {
    FailField(key, "must be a colour [r, g, b, a] of numbers from 0 to 1");
    return;
  }
  out = color;
}

// The nested reader starts with no problem of its own, even if this one has failed, and what it
// finds stays with it until Adopt.
JsonReader JsonReader::Nested(const nlohmann::json& object, const std::string& name) const {
  return JsonReader(object, context_ + " " + name);
}

bool JsonReader::Adopt(JsonReader& nested) {
  // Finish runs first in the condition, so the nested object's unread fields are looked for even
  // when this reader already has a problem, which is then kept.
  if (!nested.Finish() && Ok()) error_ = nested.Error();
  return Ok();
}

void JsonReader::Fail(const std::string& problem) {
  // The context and colon make error_ non-empty even for an empty problem text, which is what Ok()
  // depends on.
  if (Ok()) error_ = context_ + ": " + problem;
}

void JsonReader::FailField(const char* key, const std::string& problem) {
  Fail(std::string("field \"") + key + "\" " + problem);
}

bool JsonReader::Finish() {
  // Skipped after a problem, because a loader may have stopped early and left good fields unread.
  if (Ok() && object_.is_object()) {
    for (auto it = object_.begin(); it != object_.end(); ++it) {
      if (read_.find(it.key()) == read_.end()) {
        Fail("unknown field " + Quote(it.key()));
        break;
      }
    }
  }
  return Ok();
}

bool JsonReader::Finish(std::string& error) {
  if (!Finish()) error = error_;
  return Ok();
}

std::string JsonReader::Quote(std::string_view text) { return QuoteLogText(text); }

std::string JsonReader::Shown(const nlohmann::json& value) {
  constexpr std::size_t Longest = 80;
  // Invalid UTF-8 is replaced here; the library's default handler would throw while a message is
  // being built.
  std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Cut before escaping, so the result can be longer than the limit. A character split by the cut
  // comes out as \xNN bytes.
  if (text.size() > Longest) text = text.substr(0, Longest) + "...";
  return EscapeLogText(text);
}

}  // namespace engine
