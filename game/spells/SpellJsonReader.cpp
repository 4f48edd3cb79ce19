/*
 * Pulls typed, range-checked fields out of one JSON object and remembers the first problem met.
 * The typed readers fetch through Field, which also notes the key in read_; once a problem is
 * stored, Field returns null and later reads do nothing. Callers can therefore read fields in a
 * row and call Finish last, since it compares the object's keys with read_ and would refuse a
 * field not yet asked for.
 */
#include "game/spells/SpellJsonReader.h"

#include <cmath>
#include <sstream>

namespace game {
namespace {

std::string Number(double value) {
  std::ostringstream out;
  // The stream's default of six significant digits keeps messages short: 600 prints as "600", not
  // "600.000000".
  out << value;
  return out.str();
}

}  // namespace

// Keeps a reference to the object, which must outlive the reader. A non-object fails at once,
// which stops Field before it searches.
SpellJsonReader::SpellJsonReader(const nlohmann::json& object, std::string context)
    : object_(object), context_(std::move(context)) {
  if (!object_.is_object()) Fail("must be a JSON object");
}

bool SpellJsonReader::Has(std::string_view key) const {
  return object_.is_object() && object_.find(std::string(key)) != object_.end();
}

const nlohmann::json* SpellJsonReader::Field(const char* key) {
  read_.insert(key);
  if (!Ok()) return nullptr;
  auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

const nlohmann::json* SpellJsonReader::Raw(const char* key) { return Field(key); }

void SpellJsonReader::RequiredText(const char* key, std::string& out) {
  const bool present = Ok() && Has(key);
  if (Ok() && !present) {
    read_.insert(key);
    FailField(key, "is missing");
    return;
  }
  Text(key, out);
  if (Ok() && out.find_first_not_of(" \t\r\n") == std::string::npos) FailField(key, "must not be blank");
}

void SpellJsonReader::Text(const char* key, std::string& out) {
  const nlohmann::json* value = Field(key);
  if (!value) return;
  if (!value->is_string()) {
    FailField(key, "must be a text");
    return;
  }
  out = value->get<std::string>();
}

void SpellJsonReader::Float(const char* key, float& out, float minimum, float maximum) {
  const nlohmann::json* value = Field(key);
  if (!value) return;
  if (!value->is_number()) {
    FailField(key, "must be a number");
    return;
  }
  // Compared as a double so that a value such as 1e39, beyond what a float holds, is refused
  // before the cast.
  const double number = value->get<double>();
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

void SpellJsonReader::Int(const char* key, std::int32_t& out, std::int32_t minimum, std::int32_t maximum) {
  const nlohmann::json* value = Field(key);
  if (!value) return;
  // A number written as 3.0 is stored as floating point and refused here.
  if (!value->is_number_integer()) {
    FailField(key, "must be a whole number");
    return;
  }
  const auto number = value->get<std::int64_t>();
  // An unsigned value above the signed 64-bit range would wrap in number: 18446744073709551615
  // turns into -1. This test catches it before the signed comparisons.
  if (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(maximum)) {
    FailField(key, "must be at most " + std::to_string(maximum));
  } else if (number < minimum) {
    FailField(key, "must be at least " + std::to_string(minimum) + " (is " + std::to_string(number) + ")");
  } else if (number > maximum) {
    FailField(key, "must be at most " + std::to_string(maximum) + " (is " + std::to_string(number) + ")");
  } else {
    out = static_cast<std::int32_t>(number);
  }
}

void SpellJsonReader::Bool(const char* key, bool& out) {
  const nlohmann::json* value = Field(key);
  if (!value) return;
  if (!value->is_boolean()) {
    FailField(key, "must be true or false");
    return;
  }
  out = value->get<bool>();
}

void SpellJsonReader::Fail(const std::string& problem) {
  if (Ok()) error_ = context_ + ": " + problem;
}

void SpellJsonReader::FailField(const char* key, const std::string& problem) {
  Fail(std::string("field \"") + key + "\" " + problem);
}

bool SpellJsonReader::Finish(std::string& error) {
  if (Ok()) {
    // Stops at the first key missing from read_. After an earlier problem the scan is skipped, as
    // that problem is the one reported.
    for (auto it = object_.begin(); it != object_.end(); ++it) {
      if (read_.find(it.key()) == read_.end()) {
        Fail("unknown field \"" + it.key() + "\"");
        break;
      }
    }
  }
  if (!Ok()) error = error_;
  return Ok();
}

}  // namespace game
