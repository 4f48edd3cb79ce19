#pragma once
// The failures the online layer's own guards raise (request fence, time limit, supersession).
// They share the services' failure base, so every failure has one full description.
#include <string>

#include "services/client/ServicesFailure.h"

namespace game {

class TimeoutFailure : public services::ServicesFailureBase {
 public:
  static constexpr const char* TimedOut = "Online operation timed out.";
  static constexpr const char* Missing = "Online operation was missing.";
  explicit TimeoutFailure(const std::string& message = TimedOut) : ServicesFailureBase(message) {}
  const char* KindName() const override { return "TimeoutFailure"; }
};

class InvalidOperationFailure : public services::ServicesFailureBase {
 public:
  static constexpr const char* StillCleaningUp = "Previous online request is still cleaning up.";
  explicit InvalidOperationFailure(const std::string& message) : ServicesFailureBase(message) {}
  const char* KindName() const override { return "InvalidOperationFailure"; }
};

// The request was superseded or its owner went away; carries no message.
class CancellationFailure : public services::ServicesFailureBase {
 public:
  CancellationFailure() : ServicesFailureBase("") {}
  const char* KindName() const override { return "CancellationFailure"; }
};

}  // namespace game
