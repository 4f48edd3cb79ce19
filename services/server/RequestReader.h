#pragma once
// Strict reading of request bodies: size and nesting depth checked before parsing, UTF-8
// checked by the parser, and every object read field by field so that an unknown field or a
// wrong type refuses the whole request. Nothing here throws; a refusal carries its reason.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/common/SessionRecords.h"

namespace services {

struct RequestLimits {
  std::size_t maxBody = 8 * 1024;
  int maxDepth = 8;
  std::size_t maxProperties = 16;
  std::size_t maxKeyBytes = 32;
  std::size_t maxValueBytes = 256;
  std::size_t maxFilters = 8;
  std::size_t maxNameBytes = 64;
  int maxPlayers = 16;
};

class RequestReader {
 public:
  explicit RequestReader(RequestLimits limits = {}) : limits_(limits) {}

  // An empty body reads as an empty object.
  std::optional<nlohmann::json> ParseObject(std::string_view body, std::string& error) const;

  std::optional<SessionOptions> ReadSessionOptions(const nlohmann::json& body, std::string& error) const;
  std::optional<std::string> ReadJoinCode(const nlohmann::json& body, std::string& error) const;
  std::optional<std::vector<QuickJoinFilter>> ReadQuickJoin(const nlohmann::json& body, std::string& error) const;
  struct Update {
    std::optional<bool> isLocked;
    std::vector<SessionProperty> properties;
  };
  std::optional<Update> ReadUpdate(const nlohmann::json& body, std::string& error) const;
  std::optional<std::uint64_t> ReadSince(const nlohmann::json& body, std::string& error) const;
  // A query-string "since" (decimal, at most 19 digits).
  static std::optional<std::uint64_t> ParseSince(std::string_view text);

  const RequestLimits& Limits() const { return limits_; }

 private:
  std::optional<std::vector<SessionProperty>> ReadProperties(const nlohmann::json& list, std::string& error) const;
  RequestLimits limits_;
};

// Nesting depth of a JSON text, ignoring brackets inside strings.
int JsonNestingDepth(std::string_view text);

}  // namespace services
