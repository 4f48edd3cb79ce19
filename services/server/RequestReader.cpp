/*
 * Turns request bodies into typed values that the server can hand to its store. ParseObject goes
 * first and yields a JSON object within the size and depth limits; one of the Read methods then
 * checks that object's field names and types and copies the values out. A refusal is an empty
 * optional, and the first problem found ends the reading. Callers pass an error string that starts
 * empty, because the list readers test it to see whether a reason has already been set. The reader
 * holds no state but its limits.
 */
#include "services/server/RequestReader.h"

#include <algorithm>
#include <initializer_list>

namespace services {
namespace {

using nlohmann::json;

// Stops at the first key outside the allowed list. The value must already be known to be an
// object, since only objects have keys to iterate: ParseObject guarantees that for bodies, and the
// list readers test each item first.
bool OnlyFields(const json& object, std::initializer_list<std::string_view> allowed, std::string& error) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end()) {
      error = "unknown field '" + it.key().substr(0, 32) + "'";
      return false;
    }
  }
  return true;
}

// Null means the field is absent. A field holding JSON null is present, so it comes back as a
// pointer and then fails the caller's type check. The pointer aims into the object and must not
// outlive it.
const json* Field(const json& object, const char* name) {
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

// Scans the raw text once, raising the depth at each opening bracket and keeping the highest
// value: {"a":[1]} gives 2, while {"a":"[["} gives 1. The text need not be valid JSON; unmatched
// closers can take the depth below zero, but the parser refuses such text afterwards.
int JsonNestingDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      // A backslash shields exactly one character, so \" does not end the string, while in \\" the
      // second backslash is the shielded one and the quote does end it.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '{' || c == '[') deepest = std::max(deepest, ++depth);
    else if (c == '}' || c == ']') --depth;
  }
  return deepest;
}

std::optional<json> RequestReader::ParseObject(std::string_view body, std::string& error) const {
  if (body.size() > limits_.maxBody) {
    error = "body too large";
    return std::nullopt;
  }
  // The parser would refuse text without a value, so a blank body is answered here; routes that
  // need no fields can then be called without one.
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return json::object();
  if (JsonNestingDepth(body) > limits_.maxDepth) {
    error = "body nested too deeply";
    return std::nullopt;
  }
  // With exceptions off, a syntax error comes back as a discarded value, which has to be tested
  // before anything else is asked of the result.
  json parsed = json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    error = "body is not valid JSON";
    return std::nullopt;
  }
  if (!parsed.is_object()) {
    error = "body must be an object";
    return std::nullopt;
  }
  return parsed;
}

// Reads the whole list or nothing: one bad item refuses them all. The result keeps the order of
// the request, and both uniqueness checks compare an item with those accepted before it.
std::optional<std::vector<SessionProperty>> RequestReader::ReadProperties(const json& list, std::string& error) const {
  if (!list.is_array()) {
    error = "properties must be a list";
    return std::nullopt;
  }
  if (list.size() > limits_.maxProperties) {
    error = "too many properties";
    return std::nullopt;
  }
  std::vector<SessionProperty> out;
  for (const json& item : list) {
    if (!item.is_object() || !OnlyFields(item, {"key", "value", "visibility", "index"}, error)) {
      // OnlyFields has already written its reason if it was the one to refuse; an empty error
      // means the item was not an object.
      if (error.empty()) error = "a property must be an object";
      return std::nullopt;
    }
    const json* key = Field(item, "key");
    const json* value = Field(item, "value");
    if (!key || !key->is_string() || key->get_ref<const std::string&>().empty() ||
        key->get_ref<const std::string&>().size() > limits_.maxKeyBytes) {
      error = "property key must be text of 1 to 32 bytes";
      return std::nullopt;
    }
    if (!value || !value->is_string() || value->get_ref<const std::string&>().size() > limits_.maxValueBytes) {
      error = "property value must be text of at most 256 bytes";
      return std::nullopt;
    }
    SessionProperty p;
    p.key = key->get<std::string>();
    p.value = value->get<std::string>();
    // Without this field the property keeps the visibility that SessionProperty starts with.
    if (const json* v = Field(item, "visibility")) {
      if (!v->is_string() || (*v != "public" && *v != "member")) {
        error = "visibility must be 'public' or 'member'";
        return std::nullopt;
      }
      p.isPublic = *v == "public";
    }
    if (const json* i = Field(item, "index")) {
      // Fractions such as 2.0 are refused, as they are not stored as integers. Unsigned values too
      // big for long long turn negative in the conversion, so they fail the lower bound.
      if (!i->is_number_integer() || i->get<long long>() < 0 || i->get<long long>() > 5) {
        error = "index must be 0 to 5";
        return std::nullopt;
      }
      p.index = i->get<int>();
    }
    if (std::any_of(out.begin(), out.end(), [&](const SessionProperty& q) { return q.key == p.key; })) {
      error = "duplicate property key";
      return std::nullopt;
    }
    // Index 0 means no indexed slot, so many properties may share it; 1 to 5 can each be used once
    // per request.
    if (p.index != 0 && std::any_of(out.begin(), out.end(), [&](const SessionProperty& q) { return q.index == p.index; })) {
      error = "two properties in one indexed slot";
      return std::nullopt;
    }
    out.push_back(std::move(p));
  }
  return out;
}

// The name and maxPlayers are required, though the name may be empty. The other fields keep the
// defaults of SessionOptions when absent.
std::optional<SessionOptions> RequestReader::ReadSessionOptions(const json& body, std::string& error) const {
  if (!OnlyFields(body, {"name", "maxPlayers", "isPrivate", "isLocked", "properties"}, error)) return std::nullopt;
  SessionOptions o;
  const json* name = Field(body, "name");
  if (!name || !name->is_string() || name->get_ref<const std::string&>().size() > limits_.maxNameBytes) {
    error = "name must be text of at most 64 bytes";
    return std::nullopt;
  }
  o.name = name->get<std::string>();
  const json* size = Field(body, "maxPlayers");
  if (!size || !size->is_number_integer() || size->get<long long>() < 1 || size->get<long long>() > limits_.maxPlayers) {
    error = "maxPlayers must be 1 to 16";
    return std::nullopt;
  }
  o.maxPlayers = size->get<int>();
  // Each pair ties a field name to the member it fills, so both flags go through the same check;
  // an absent one leaves its member untouched.
  for (auto [field, target] : {std::pair{"isPrivate", &o.isPrivate}, std::pair{"isLocked", &o.isLocked}}) {
    if (const json* f = Field(body, field)) {
      if (!f->is_boolean()) {
        error = std::string(field) + " must be true or false";
        return std::nullopt;
      }
      *target = f->get<bool>();
    }
  }
  if (const json* props = Field(body, "properties")) {
    auto read = ReadProperties(*props, error);
    if (!read) return std::nullopt;
    o.properties = std::move(*read);
  }
  return o;
}

// Checks only type and length. Whether the code has the right shape is left to the join route,
// which answers a malformed code like an unknown one.
std::optional<std::string> RequestReader::ReadJoinCode(const json& body, std::string& error) const {
  if (!OnlyFields(body, {"code"}, error)) return std::nullopt;
  const json* code = Field(body, "code");
  if (!code || !code->is_string() || code->get_ref<const std::string&>().size() > 16) {
    error = "code must be text";
    return std::nullopt;
  }
  return code->get<std::string>();
}

std::optional<std::vector<QuickJoinFilter>> RequestReader::ReadQuickJoin(const json& body, std::string& error) const {
  if (!OnlyFields(body, {"filters"}, error)) return std::nullopt;
  std::vector<QuickJoinFilter> out;
  const json* filters = Field(body, "filters");
  // No filters is a valid request and gives an empty list, not a refusal.
  if (!filters) return out;
  if (!filters->is_array() || filters->size() > limits_.maxFilters) {
    error = "filters must be a list of at most 8";
    return std::nullopt;
  }
  for (const json& f : *filters) {
    if (!f.is_object() || !OnlyFields(f, {"field", "op", "value"}, error)) {
      if (error.empty()) error = "a filter must be an object";
      return std::nullopt;
    }
    const json* field = Field(f, "field");
    const json* op = Field(f, "op");
    const json* value = Field(f, "value");
    if (!field || !field->is_string() || !op || !op->is_string() || !value || !value->is_string() ||
        value->get_ref<const std::string&>().size() > limits_.maxValueBytes) {
      error = "a filter needs text field, op and value";
      return std::nullopt;
    }
    QuickJoinFilter q;
    const std::string& name = field->get_ref<const std::string&>();
    // S1 to S5 name the indexed property slots, so "S3" becomes slot 3, while "S0" and "S6" fall
    // through to the unknown field refusal.
    if (name.size() == 2 && name[0] == 'S' && name[1] >= '1' && name[1] <= '5') {
      q.field = QuickJoinFilter::Field::IndexedText;
      q.slot = name[1] - '0';
    } else if (name == "AvailableSlots") {
      q.field = QuickJoinFilter::Field::AvailableSlots;
    } else if (name == "IsLocked") {
      q.field = QuickJoinFilter::Field::IsLocked;
    } else {
      error = "unknown filter field";
      return std::nullopt;
    }
    if (*op == "EQ") q.op = QuickJoinFilter::Op::Equal;
    else if (*op == "GT") q.op = QuickJoinFilter::Op::Greater;
    else {
      error = "op must be EQ or GT";
      return std::nullopt;
    }
    q.value = value->get<std::string>();
    out.push_back(std::move(q));
  }
  return out;
}

// An absent isLocked stays empty, which the store call can tell apart from false. Absent
// properties and an empty list both give an empty vector.
std::optional<RequestReader::Update> RequestReader::ReadUpdate(const json& body, std::string& error) const {
  if (!OnlyFields(body, {"isLocked", "properties"}, error)) return std::nullopt;
  Update u;
  if (const json* locked = Field(body, "isLocked")) {
    if (!locked->is_boolean()) {
      error = "isLocked must be true or false";
      return std::nullopt;
    }
    u.isLocked = locked->get<bool>();
  }
  if (const json* props = Field(body, "properties")) {
    auto read = ReadProperties(*props, error);
    if (!read) return std::nullopt;
    u.properties = std::move(*read);
  }
  return u;
}

std::optional<std::uint64_t> RequestReader::ReadSince(const json& body, std::string& error) const {
  if (!OnlyFields(body, {"since"}, error)) return std::nullopt;
  const json* since = Field(body, "since");
  if (!since) return 0;
  // Non-negative numbers are normally parsed as unsigned; the second test admits those held as
  // signed. Negative numbers and fractions are refused.
  if (!since->is_number_unsigned() && !(since->is_number_integer() && since->get<long long>() >= 0)) {
    error = "since must be a whole number";
    return std::nullopt;
  }
  return since->get<std::uint64_t>();
}

std::optional<std::uint64_t> RequestReader::ParseSince(std::string_view text) {
  if (text.empty()) return 0;
  // Nineteen digits reach at most 9999999999999999999, which is below the 64-bit limit of
  // 18446744073709551615, so the sum below cannot overflow; twenty digits could.
  if (text.size() > 19) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

}  // namespace services
