/*
 * Builds the description of a public quick-play session and the filters that find one, and judges
 * what a search returned. Creation and search must agree: each property is published in a numbered
 * index slot and the filters query those same slots. A found session is then checked again by
 * property key, and a failed search is sorted into "nothing found" or a real error. The retry
 * delay spaces out repeated searches.
 */
#include "game/online/QuickPlayRules.h"

#include <cctype>

namespace game {
namespace {

services::SessionProperty Indexed(const char* key, std::string value, int slot) {
  return services::SessionProperty{key, std::move(value), true, slot};
}

services::QuickJoinFilter SlotEquals(int slot, std::string value) {
  services::QuickJoinFilter f;
  f.field = services::QuickJoinFilter::Field::IndexedText;
  f.slot = slot;
  f.op = services::QuickJoinFilter::Op::Equal;
  f.value = std::move(value);
  return f;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

services::SessionProperty QuickPlayRules::StateProperty(std::string_view value) {
  // Slot 5 is the one JoinOptions filters on, so publishing a value other than Waiting takes the
  // session out of the search results.
  return Indexed(StateKey, std::string(value), 5);
}

OnlineSessionOptions QuickPlayRules::PublicSessionOptions() {
  OnlineSessionOptions o;
  o.session.name = SessionName;
  o.session.maxPlayers = 4;
  o.session.isPrivate = false;
  o.session.isLocked = false;
  // Slots 1 to 4 must stay in step with the filters in JoinOptions; a property moved to another
  // slot here would no longer be found there.
  o.session.properties = {Indexed(GameKey, Game, 1), Indexed(ModeKey, Mode, 2),
                          Indexed(ProtocolKey, std::to_string(ProtocolVersion), 3), Indexed(BuildKey, BuildVersion, 4),
                          StateProperty(Waiting)};
  o.useRelay = true;
  return o;
}

OnlineQuickJoinOptions QuickPlayRules::JoinOptions() {
  OnlineQuickJoinOptions o;
  // Creating is a separate step of the join-or-create functions, so the search itself must only
  // join.
  o.createWhenNoneFound = false;
  o.timeoutSeconds = 0.0;
  o.filters = {SlotEquals(1, Game), SlotEquals(2, Mode), SlotEquals(3, std::to_string(ProtocolVersion)),
               SlotEquals(4, BuildVersion), SlotEquals(5, Waiting)};
  services::QuickJoinFilter slots;
  slots.field = services::QuickJoinFilter::Field::AvailableSlots;
  slots.op = services::QuickJoinFilter::Op::Greater;
  // Filter values are text, even for numbers and flags; greater than 0 means at least one free
  // seat.
  slots.value = "0";
  o.filters.push_back(slots);
  services::QuickJoinFilter locked;
  locked.field = services::QuickJoinFilter::Field::IsLocked;
  locked.op = services::QuickJoinFilter::Op::Equal;
  locked.value = "false";
  o.filters.push_back(locked);
  return o;
}

bool QuickPlayRules::Matches(const std::map<std::string, services::SessionProperty>& properties, const std::string& key,
                             std::string_view expected) {
  auto it = properties.find(key);
  return it != properties.end() && it->second.value == expected;
}

bool QuickPlayRules::IsCompatible(bool isPrivate, int maxPlayers,
                                  const std::map<std::string, services::SessionProperty>* properties) {
  // The null test has to come before the dereferences below. The state property is not compared,
  // so a session that has left Waiting since the search still passes.
  if (maxPlayers != 4 || isPrivate || !properties) return false;
  return Matches(*properties, GameKey, Game) && Matches(*properties, ModeKey, Mode) &&
         Matches(*properties, ProtocolKey, std::to_string(ProtocolVersion)) &&
         Matches(*properties, BuildKey, BuildVersion);
}

bool QuickPlayRules::IsNoMatchingSession(std::exception_ptr failure) {
  if (!failure) return false;
  try {
    // Rethrowing is the way to get at the type and code behind an exception_ptr.
    std::rethrow_exception(failure);
  } catch (const services::SessionFailure& f) {
    if (f.Code() == services::SessionFailureCode::SessionNotFound) return true;
    // An Unknown code counts only when the whole message equals the known text, apart from case
    // and outer spaces; a message that merely contains it stays an error.
    return f.Code() == services::SessionFailureCode::Unknown && EqualsIgnoringCase(Trim(f.what()), NoMatchText);
  } catch (...) {
  }
  return false;
}

int QuickPlayRules::RetryDelayMilliseconds(int attempt, engine::Random& random) {
  // Both bounds grow with the attempt, the upper one faster: attempt 0 draws between 250 and 1100,
  // attempt 1 between 500 and 1600.
  return random.Int(MinimumSearchRetryDelayMs + 250 * attempt, MaximumSearchRetryDelayMs + 500 * attempt);
}

}  // namespace game
