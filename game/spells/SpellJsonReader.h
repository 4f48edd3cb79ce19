#pragma once
// Reads the fields of one authored JSON object (a spell definition, a catalog entry, an
// upgrade). It keeps the first problem as "<context>: <problem>", so a load failure names the
// entry and the field, and Finish() refuses fields nobody asked for: a misspelt key in a data
// file must not silently fall back to a default.
#include <cfloat>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

namespace game {

class SpellJsonReader {
 public:
  SpellJsonReader(const nlohmann::json& object, std::string context);

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  const std::string& Context() const { return context_; }
  bool Has(std::string_view key) const;

  // Each reader leaves `out` unchanged when the field is absent (the class default applies) or
  // when an earlier problem was recorded. Numbers must be finite and within [minimum, maximum].
  void RequiredText(const char* key, std::string& out);
  void Text(const char* key, std::string& out);
  void Float(const char* key, float& out, float minimum = -FLT_MAX, float maximum = FLT_MAX);
  void Int(const char* key, std::int32_t& out, std::int32_t minimum, std::int32_t maximum);
  void Bool(const char* key, bool& out);
  // A field whose value is one name of an enumeration (TryParse overloads of SpellEnums.h).
  template <class E>
  void Name(const char* key, E& out, bool required = false) {
    std::string text;
    if (required) {
      RequiredText(key, text);
    } else {
      Text(key, text);
    }
    if (!Ok() || text.empty()) return;
    E parsed{};
    if (!TryParse(text, parsed)) {
      FailField(key, "has the unknown value \"" + text + "\"");
      return;
    }
    out = parsed;
  }
  // The raw value of a field (marked as read), or null when absent.
  const nlohmann::json* Raw(const char* key);

  void Fail(const std::string& problem);
  void FailField(const char* key, const std::string& problem);
  // Records an unknown field as a problem; returns Ok() and copies the error out.
  bool Finish(std::string& error);

 private:
  const nlohmann::json* Field(const char* key);
  const nlohmann::json& object_;
  std::string context_;
  std::string error_;
  std::set<std::string, std::less<>> read_;
};

}  // namespace game
