/*
 * Checks the gate that brings the online services to a signed-in state before anything else uses
 * them. A fake platform counts the calls and can refuse or hang the sign-in, while RunFor moves
 * the manual clock so that waits and time limits pass without real time. EnsureReadyAsync hands
 * back a task whose value carries success, player id or error, so refusals are read from the value
 * and not from a failed task. The platform must be set before the first call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/online/OnlineServicesGate.h"

namespace {

using namespace game;
using engine::Task;
using engine::TaskSource;

// A scriptable services platform on the world's manual clock.
struct FakePlatform : IOnlineServicesPlatform {
  // IsInitialized turns true within InitializeAsync, so the gate meets a platform that still needs
  // that step.
  bool initialized = false;
  bool hasSignIn = true;
  bool signedIn = false;
  bool signInHangs = false;
  int initCalls = 0, signInCalls = 0;
  std::vector<TaskSource<void>> hanging;

  bool IsInitialized() const override { return initialized; }
  Task<void> InitializeAsync() override {
    ++initCalls;
    initialized = true;
    TaskSource<void> done;
    done.TrySetValue();
    return done.GetTask();
  }
  bool HasSignInService() const override { return hasSignIn; }
  bool IsSignedIn() const override { return signedIn; }
  std::string PlayerId() const override { return signedIn ? "player-1" : ""; }
  Task<void> SignInAnonymouslyAsync() override {
    ++signInCalls;
    TaskSource<void> source;
    if (signInHangs) {
      // The stored copy shares its state with the task handed out, so a test ends the sign-in by
      // completing this entry.
      hanging.push_back(source);
    } else {
      signedIn = true;
      source.TrySetValue();
    }
    return source.GetTask();
  }
};

// The world is declared first because app and scope are built on it and must be destroyed before
// it.
struct GateFixture : ::testing::Test {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  engine::World::Scope scope{world};
  std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
  std::vector<std::string> warnings;
  void SetUp() override {
    OnlineServicesGate::SetPlatform(platform);
    world.GetLog().MessageReceived.Subscribe([this](const std::string& text, const std::string&, engine::LogType type) {
      if (type == engine::LogType::Warning) warnings.push_back(text);
    });
  }
};

TEST_F(GateFixture, CallersShareOneAttemptThatSignsIn) {
  platform->signInHangs = true;
  Task<OnlineServicesReadyResult> a = OnlineServicesGate::EnsureReadyAsync();
  Task<OnlineServicesReadyResult> b = OnlineServicesGate::EnsureReadyAsync();
  // Both callers must hold the same underlying operation, not two that merely end alike.
  EXPECT_EQ(a.State(), b.State());
  app.RunFor(0.1, 0.01);
  ASSERT_EQ(platform->hanging.size(), 1u);
  // A hanging sign-in does not set this flag by itself, so it is set before the task completes.
  platform->signedIn = true;
  platform->hanging[0].TrySetValue();
  app.RunFor(0.1, 0.01);
  ASSERT_TRUE(b.Succeeded());
  ASSERT_TRUE(a.Succeeded());
  EXPECT_TRUE(a.Value().Succeeded);
  EXPECT_EQ(a.Value().PlayerId, "player-1");
  EXPECT_EQ(platform->signInCalls, 1);
  EXPECT_TRUE(OnlineServicesGate::IsReady());
  Task<OnlineServicesReadyResult> c = OnlineServicesGate::EnsureReadyAsync();
  // No frame runs between the call and this check.
  EXPECT_TRUE(c.IsDone()) << "ready: at once";
}

TEST_F(GateFixture, MissingSignInOnBothTriesIsAnAuthenticationFailure) {
  platform->hasSignIn = false;
  Task<OnlineServicesReadyResult> a = OnlineServicesGate::EnsureReadyAsync();
  app.RunFor(0.1, 0.01);
  ASSERT_TRUE(a.Succeeded()) << "the attempt never fails as an operation";
  EXPECT_FALSE(a.Value().Succeeded);
  EXPECT_EQ(a.Value().Error, OnlineServiceError::AuthenticationFailed);
}

TEST_F(GateFixture, SignInThatHangsTimesOutTwiceAfterThirtySeconds) {
  platform->signInHangs = true;
  Task<OnlineServicesReadyResult> a = OnlineServicesGate::EnsureReadyAsync();
  // Both tries together end between 29 and 30.2 seconds.
  app.RunFor(29.0, 0.05);
  EXPECT_FALSE(a.IsDone());
  app.RunFor(1.2, 0.05);
  ASSERT_TRUE(a.Succeeded());
  EXPECT_EQ(a.Value().Error, OnlineServiceError::ConnectionTimedOut);
  EXPECT_EQ(platform->signInCalls, 2);
  ASSERT_EQ(warnings.size(), 2u) << "each failure logged once";
  EXPECT_EQ(warnings[0], "[OnlineServices] TimeoutFailure: Online operation timed out.");
}

}  // namespace
