#pragma once
// Turns failures into OnlineServiceError values and those into upper-case player messages, and
// makes the log text of a failure with every line that could hold a credential dropped. Never
// fails: unknown kinds and texts fall back to ServiceUnavailable.
#include <exception>
#include <string>
#include <string_view>

#include "game/online/OnlineServiceError.h"
#include "services/client/ServicesFailure.h"

namespace game::OnlineServiceErrorMapper {

const char* GetUserMessage(OnlineServiceError error);
OnlineServiceError Map(std::exception_ptr failure);
OnlineServiceError MapSessionError(services::SessionFailureCode code);
OnlineServiceError MapFromText(std::string_view text);
std::string SanitizeForLog(std::exception_ptr failure);

// The full description of any failure: the services' own, or "kind: message" for others.
std::string FullDescription(std::exception_ptr failure);

}  // namespace game::OnlineServiceErrorMapper
