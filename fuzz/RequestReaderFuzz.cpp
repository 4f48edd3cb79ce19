// The services server's request reader: the first byte picks the request kind, the rest is
// the body. Whatever it accepts keeps the bounds the server promises (sizes, counts, slots).
#include "fuzz/FuzzSupport.h"
#include "services/server/RequestReader.h"

// The body must pass ParseObject before the selector byte matters. The byte is taken modulo 5, so
// 7 picks case 2, the quick join. A reader that refuses the object ends its case without a check.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const services::RequestReader reader;
  const services::RequestLimits& limits = reader.Limits();
  const std::string_view body = fuzz::AsText(data + 1, size - 1);
  std::string error;
  const auto object = reader.ParseObject(body, error);
  if (!object) {
    fuzz::Check(!error.empty(), "a refusal says why");
    return 0;
  }
  fuzz::Check(object->is_object(), "only objects are accepted");
  // Depth is measured on the raw body and not on the parsed object, so the check does not rest on
  // what the parser kept.
  fuzz::Check(services::JsonNestingDepth(body) <= limits.maxDepth, "depth is bounded");
  // Shared by session options and updates, whose properties must keep the same bounds.
  auto checkProperties = [&](const std::vector<services::SessionProperty>& properties) {
    fuzz::Check(properties.size() <= limits.maxProperties, "property count is bounded");
    for (const auto& p : properties) {
      fuzz::Check(!p.key.empty() && p.key.size() <= limits.maxKeyBytes, "key size is bounded");
      fuzz::Check(p.value.size() <= limits.maxValueBytes, "value size is bounded");
      fuzz::Check(p.index >= 0 && p.index <= 5, "indexed slots are 0 to 5");
    }
  };
  switch (data[0] % 5) {
    case 0:
      if (auto o = reader.ReadSessionOptions(*object, error)) {
        fuzz::Check(o->maxPlayers >= 1 && o->maxPlayers <= limits.maxPlayers, "size is bounded");
        fuzz::Check(o->name.size() <= limits.maxNameBytes, "name is bounded");
        checkProperties(o->properties);
      }
      break;
    case 1:
      if (auto code = reader.ReadJoinCode(*object, error)) fuzz::Check(code->size() <= 16, "codes are short");
      break;
    case 2:
      if (auto filters = reader.ReadQuickJoin(*object, error)) {
        fuzz::Check(filters->size() <= limits.maxFilters, "filter count is bounded");
        for (const auto& f : *filters) {
          // The slot is checked only for filters on an indexed text. Unlike a property's index, it
          // may not be 0.
          if (f.field == services::QuickJoinFilter::Field::IndexedText) fuzz::Check(f.slot >= 1 && f.slot <= 5, "slots are 1 to 5");
        }
      }
      break;
    case 3:
      if (auto update = reader.ReadUpdate(*object, error)) checkProperties(update->properties);
      break;
    default:
      // Both results are dropped: these calls only have to return. ParseSince gets at most the
      // first 32 characters, and substr from 0 is valid even for an empty body.
      reader.ReadSince(*object, error);
      services::RequestReader::ParseSince(body.substr(0, 32));
      break;
  }
  return 0;
}
