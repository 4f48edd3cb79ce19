#pragma once
// Reads the fields of one authored JSON object (a spell, an arena, a catalog entry, a theme ...).
// Every loader of authored data reads through it, so they all refuse bad data the same way:
// - a field that is absent leaves its target unchanged (the class default applies);
// - a field of the wrong shape, a number that is not finite or lies outside its range, an
//   enumeration name that does not exist, and (at Finish) a field nobody asked for are refused;
// - the first problem is kept as "<context>: field "<key>" <problem>", so the message names the
//   entry and the field; later reads do nothing once a problem is recorded.
// Text copied from the file into a message is escaped (LogText.h): a data file cannot write
// control characters into the log.
#include <cfloat>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

class JsonReader {
 public:
  // `context` names the object in messages ("SpellCatalog entry 2 (Blink)").
  JsonReader(const nlohmann::json& object, std::string context);

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  const std::string& Context() const { return context_; }
  bool Has(std::string_view key) const;

  void RequiredText(const char* key, std::string& out);  // present and not blank
  void Text(const char* key, std::string& out);
  void Float(const char* key, float& out, float minimum = -FLT_MAX, float maximum = FLT_MAX);
  void Int(const char* key, std::int32_t& out, std::int32_t minimum = std::numeric_limits<std::int32_t>::min(),
           std::int32_t maximum = std::numeric_limits<std::int32_t>::max());
  void Bool(const char* key, bool& out);
  // Lists replace `out` whole, and only when every element is good.
  void IntList(const char* key, std::vector<std::int32_t>& out,
               std::int32_t minimum = std::numeric_limits<std::int32_t>::min(),
               std::int32_t maximum = std::numeric_limits<std::int32_t>::max());
  void FloatList(const char* key, std::vector<float>& out, float minimum = -FLT_MAX, float maximum = FLT_MAX);
  void Vec2List(const char* key, std::vector<glm::vec2>& out);  // [[x, z], ...]
  void Vec3List(const char* key, std::vector<glm::vec3>& out);  // [[x, y, z], ...]
  void Color(const char* key, glm::vec4& out);                  // [r, g, b, a], each 0..1
  // A field whose value is one name of an enumeration: needs a `bool TryParse(std::string_view,
  // E&)` found beside E.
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
      FailField(key, "has the unknown value " + Quote(text));
      return;
    }
    out = parsed;
  }
  // The raw value of a field (marked as read), or null when absent or after a problem.
  const nlohmann::json* Raw(const char* key);
  // The field as a list (marked as read); null when absent, after a problem, or when it is not a
  // list (then refused as "must be <what>").
  const nlohmann::json* List(const char* key, const char* what);

  // A reader of an object nested in this one, named "<context> <name>" in messages; hand it back
  // to Adopt when done.
  JsonReader Nested(const nlohmann::json& object, const std::string& name) const;
  // Finishes `nested` and keeps its problem as this reader's; returns Ok().
  bool Adopt(JsonReader& nested);

  void Fail(const std::string& problem);
  void FailField(const char* key, const std::string& problem);
  // Refuses the first field nobody read; returns Ok() and copies the error out.
  bool Finish(std::string& error);
  bool Finish();

  // Outside text for a message: escaped and in quotes.
  static std::string Quote(std::string_view text);
  // A value from the file for a message: compact JSON, escaped, cut after 80 bytes.
  static std::string Shown(const nlohmann::json& value);

 private:
  const nlohmann::json* Field(const char* key);
  template <class T, class Convert>
  void ReadList(const char* key, std::vector<T>& out, const char* what, Convert convert);

  const nlohmann::json& object_;
  std::string context_;
  std::string error_;
  std::set<std::string, std::less<>> read_;
};

}  // namespace engine
