/*
 * Drives a world through an Application one frame at a time and checks which callbacks components
 * get, in which order, and which objects are left afterwards. Probes write "tag.Callback" lines
 * into a shared journal, and a test compares the whole list, so a missing, extra or misplaced call
 * fails it. Destroying an object only marks it; the end of the next frame removes it, which is why
 * many tests call Destroy, look, run a frame and look again. Scene loads replace the contents of
 * the one Scene object, so references to the scene stay good across them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Event.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"

namespace {

using engine::Application;
using engine::Component;
using engine::Entity;
using engine::Ref;
using engine::World;

struct Journal {
  std::vector<std::string> lines;
};

// Holds the journal by reference and writes to it as late as OnDestroyed, so the journal must
// outlive the world. A lower order runs earlier within each stage of a frame.
class Probe : public Component {
 public:
  explicit Probe(Journal& j, std::string tag, int order = 0) : journal(j), tag(std::move(tag)), order(order) {}
  int ExecutionOrder() const override { return order; }
  void OnWake() override { journal.lines.push_back(tag + ".OnWake"); }
  void OnEnabled() override { journal.lines.push_back(tag + ".OnEnabled"); }
  void OnStart() override { journal.lines.push_back(tag + ".OnStart"); }
  void OnPhysicsStep() override { journal.lines.push_back(tag + ".OnPhysicsStep"); }
  void OnFrame() override { journal.lines.push_back(tag + ".OnFrame"); }
  void OnAfterFrame() override { journal.lines.push_back(tag + ".OnAfterFrame"); }
  void OnDisabled() override { journal.lines.push_back(tag + ".OnDisabled"); }
  void OnDestroyed() override { journal.lines.push_back(tag + ".OnDestroyed"); }
  Journal& journal;
  std::string tag;
  int order;
};

// Members are destroyed in reverse order: the scene reference, the app, the world and last the
// journal. The app refers to the world, so it has to stay declared after it.
struct SceneFixture : ::testing::Test {
  Journal j;  // outlives the world: components write to it when they are destroyed
  World world{engine::WorldOptions{.logEcho = false}};
  Application app{world};
  engine::Scene& scene = world.GetScene();
};

TEST_F(SceneFixture, SiblingIndexMovesAChildAmongItsSiblings) {
  Entity& parent = scene.CreateEntity("Parent");
  std::vector<Entity*> kids;
  for (const char* name : {"a", "b", "c"}) kids.push_back(&scene.CreateEntity(name, &parent.GetTransform()));
  auto names = [&] {
    std::string out;
    for (const engine::Transform* t : parent.GetTransform().Children()) out += t->Owner().Name();
    return out;
  };
  // New children go to the end, so "c" takes index 2 of 0 to 2.
  EXPECT_EQ(kids[2]->GetTransform().SiblingIndex(), 2);
  kids[2]->GetTransform().SetAsFirstSibling();
  EXPECT_EQ(names(), "cab");
  kids[2]->GetTransform().SetSiblingIndex(99);  // clamped
  EXPECT_EQ(names(), "abc");
  // Clamped to 0, the place "a" already has, so the order stays as it was.
  kids[0]->GetTransform().SetSiblingIndex(-5);
  EXPECT_EQ(names(), "abc");
  // The index counts the siblings without the moved child: taking "a" out leaves "bc", and putting
  // it in at 1 gives "bac".
  kids[0]->GetTransform().SetSiblingIndex(1);
  EXPECT_EQ(names(), "bac");
  EXPECT_EQ(parent.GetTransform().SiblingIndex(), -1) << "a root";
  parent.GetTransform().SetSiblingIndex(3);  // nothing for a root
}

// Waking and enabling happen inside Add, one component after the other, while the stages of a
// frame go through all components by execution order.
TEST_F(SceneFixture, LifecycleRunsInOrderAndByExecutionOrder) {
  auto& go = scene.CreateEntity("a");
  go.Add<Probe>(j, "late", 200);
  go.Add<Probe>(j, "early", -20);
  // "late" was added first and wakes first, although its order of 200 is higher than -20.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"late.OnWake", "late.OnEnabled", "early.OnWake", "early.OnEnabled"}));
  j.lines.clear();
  app.Frame(0.02);
  // Each stage finishes for both components before the next stage begins, and -20 now comes before
  // 200. The frame of 0.02 s is long enough for exactly one physics step.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"early.OnStart", "late.OnStart", "early.OnPhysicsStep", "late.OnPhysicsStep",
                                               "early.OnFrame", "late.OnFrame", "early.OnAfterFrame",
                                               "late.OnAfterFrame"}));
}

// While a BuildScope is open, Add hands back a component that has not woken yet, so its fields can
// be filled in first.
TEST_F(SceneFixture, BuildScopeDefersWakeUntilFieldsAreSet) {
  // Tells three outcomes apart: -1 means not woken, 0 woken before the value was set, and 42 woken
  // after it.
  int seenOrder = -1;
  struct Reader : Component {
    int value = 0;
    int* seen = nullptr;
    // Waking straight from Add would write through a null pointer here, since "seen" is set on the
    // line after it.
    void OnWake() override { *seen = value; }
  };
  {
    engine::Scene::BuildScope build(scene);
    auto& r = scene.CreateEntity("r").Add<Reader>();
    r.seen = &seenOrder;
    r.value = 42;
    EXPECT_EQ(seenOrder, -1);
  }
  // Closing the scope ran the held-back OnWake, without a frame in between.
  EXPECT_EQ(seenOrder, 42);
}

TEST_F(SceneFixture, DeferredDestroyEmptiesRefsAtEndOfFrame) {
  auto& parent = scene.CreateEntity("parent");
  auto& child = scene.CreateEntity("child", &parent.GetTransform());
  Ref<Probe> probe = &child.Add<Probe>(j, "c");
  Ref<Entity> childRef = &child;
  app.Frame(0.01);
  // Marks the child along with its parent: the queries below no longer find it, although only the
  // parent was named.
  scene.Destroy(parent);
  EXPECT_TRUE(probe);  // still alive until the frame ends
  EXPECT_EQ(scene.Find("child"), nullptr);  // queries skip what is going
  app.Frame(0.01);
  EXPECT_FALSE(probe);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(scene.ObjectCount(), 0u);
  // Guards the index below: with fewer than two lines, size() - 2 would wrap around to a huge
  // unsigned number.
  ASSERT_GE(j.lines.size(), 2u);
  EXPECT_EQ(j.lines[j.lines.size() - 2], "c.OnDisabled");
  EXPECT_EQ(j.lines.back(), "c.OnDestroyed");
}

// An interface a component implements, with an event it holds.
class IPinger {
 public:
  virtual ~IPinger() = default;
  virtual engine::Event<int>& Pinged() = 0;
};

// No component here derives from this, so a lookup by it has to come back empty.
class IUnimplemented {
 public:
  virtual ~IUnimplemented() = default;
};

// The event is a plain member and dies with the component. Whoever holds a reference to it needs a
// Ref to the pinger as well, to learn whether the event is still there.
class Pinger : public Component, public IPinger {
 public:
  engine::Event<int>& Pinged() override { return pinged; }
  engine::Event<int> pinged;
};

// An interface is not a Component itself, yet handles to it must go empty when the component
// behind it is destroyed. The test gets such handles by three routes and then uses them to guard
// subscriptions.
TEST_F(SceneFixture, InterfaceHandlesAndHeldSubscriptionsEndWithTheirObject) {
  auto& object = scene.CreateEntity("pinger");
  auto& probe = object.Add<Probe>(j, "p");
  auto& pinger = object.Add<Pinger>();
  const Ref<IPinger> onObject = object.FindRef<IPinger>();
  const Ref<IPinger> fromSibling = probe.FindRef<IPinger>();
  const Ref<IPinger> inScene = scene.FindFirstRef<IPinger>();
  EXPECT_EQ(onObject.Get(), &pinger);
  EXPECT_EQ(fromSibling.Get(), &pinger);
  EXPECT_EQ(inScene.Get(), &pinger);
  // The same lookup also takes a concrete component type.
  EXPECT_FALSE(probe.FindRef<Pinger>() == nullptr);
  EXPECT_FALSE(scene.FindFirstRef<IUnimplemented>());
  EXPECT_FALSE(engine::RefTo<IPinger>(nullptr));

  // A held subscription that goes first unsubscribes; one that outlives the object does nothing.
  int calls = 0;
  {
    // Takes the handle of the event's owner, the event and the token from Subscribe. On
    // destruction the handle tells whether the event still exists and the token which handler to
    // take off.
    engine::Subscription held(onObject, pinger.Pinged(), pinger.Pinged().Subscribe([&](int) { ++calls; }));
    pinger.Pinged().Invoke(1);
  }
  pinger.Pinged().Invoke(2);
  EXPECT_EQ(calls, 1);
  // The count shows that the handler was really removed, and not just skipped when the event was
  // invoked.
  EXPECT_EQ(pinger.Pinged().Count(), 0u);

  // Kept on the heap so that the test picks the moment it is destroyed, here only after the object
  // and its event are gone.
  auto outliving = std::make_unique<engine::Subscription>(inScene, pinger.Pinged(),
                                                           pinger.Pinged().Subscribe([&](int) { ++calls; }));
  scene.Destroy(object);
  app.Frame(0.01);
  EXPECT_FALSE(onObject);
  EXPECT_FALSE(fromSibling);
  outliving.reset();  // the event went with its object: nothing to touch
  EXPECT_EQ(calls, 1);
}

// A component added under an inactive parent stays asleep until the parent is activated, even
// though the child itself was never switched off.
TEST_F(SceneFixture, DeactivatingParentDisablesChildrenAndWakesLateAddedOnActivation) {
  auto& parent = scene.CreateEntity("parent");
  auto& child = scene.CreateEntity("child", &parent.GetTransform());
  parent.SetActive(false);
  child.Add<Probe>(j, "c");
  EXPECT_TRUE(j.lines.empty());  // not awake on an inactive object
  // Searches leave out inactive objects unless true is passed.
  EXPECT_EQ(parent.FindInChildren<Probe>(), nullptr);
  EXPECT_NE(parent.FindInChildren<Probe>(true), nullptr);
  parent.SetActive(true);
  // The late OnWake comes first, then OnEnabled. OnStart is absent because no frame has run.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"c.OnWake", "c.OnEnabled"}));
  parent.SetActive(false);
  EXPECT_EQ(j.lines.back(), "c.OnDisabled");
  // FindChild goes by name and still finds a child that is inactive through its parent.
  EXPECT_EQ(parent.FindChild("child"), &child);
}

// Physics steps have a fixed length and are paid for with scaled time, so their number depends on
// the time scale and not on the number of frames.
TEST_F(SceneFixture, FixedStepsFollowScaledTimeAndStopAtScaleZero) {
  struct Counter : Component {
    int steps = 0;
    void OnPhysicsStep() override { ++steps; }
  };
  auto& c = scene.CreateEntity("c").Add<Counter>();
  app.RunFor(1.0, 0.01);
  // One second in frames of 0.01 s gives 50 steps, which is 0.02 s a step, or one step every two
  // frames.
  EXPECT_EQ(c.steps, 50);
  world.GetTime().SetTimeScale(0.0f);
  app.RunFor(1.0, 0.01);
  EXPECT_EQ(c.steps, 50);
  world.GetTime().SetTimeScale(0.5f);
  app.RunFor(1.0, 0.01);
  // At half speed the second counts as 0.5 s, and 0.5 / 0.02 = 25 more steps on top of the 50.
  EXPECT_EQ(c.steps, 75);
}

// An exception from a component's callback is caught for that component alone and logged as an
// error; the rest of the frame goes on.
TEST_F(SceneFixture, ThrowingComponentDoesNotStopOthers) {
  struct Thrower : Component {
    void OnFrame() override { throw std::runtime_error("boom"); }
  };
  struct Counter : Component {
    int n = 0;
    void OnFrame() override { ++n; }
  };
  std::vector<std::string> errors;
  world.GetLog().MessageReceived.Subscribe(
      [&](const std::string& text, const std::string&, engine::LogType t) { if (t == engine::LogType::Error) errors.push_back(text); });
  scene.CreateEntity("t").Add<Thrower>();
  auto& counter = scene.CreateEntity("n").Add<Counter>();
  app.Frame(0.016);
  EXPECT_EQ(counter.n, 1);
  // Stops here if nothing was logged, because errors[0] would then read past the end.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("boom"), std::string::npos);
}

// A broadcast sent from inside a pass, adding components on the way, runs a pass of its own;
// the outer pass still visits exactly the components it started with, in order, once each.
TEST_F(SceneFixture, ABroadcastInsideAPassLeavesTheOuterPassIntact) {
  struct Focused : Probe {
    using Probe::Probe;
    void OnAppFocus(bool) override { journal.lines.push_back(tag + ".OnAppFocus"); }
  };
  struct Broadcaster : Focused {
    using Focused::Focused;
    // The base call comes first so that "b.OnFrame" is in the journal before the lines of the
    // nested broadcast.
    void OnFrame() override {
      Focused::OnFrame();
      for (int i = 0; i < 40; ++i) Owner().Add<Component>();  // the order list grows past its old size
      Owner().GetScene().BroadcastFocus(true);
    }
  };
  scene.CreateEntity("a").Add<Focused>(j, "a", -10);
  scene.CreateEntity("b").Add<Broadcaster>(j, "b", 0);
  scene.CreateEntity("c").Add<Focused>(j, "c", 10);
  // Uses up the OnStart calls, so the frame compared below holds only the recurring stages. The
  // plain components it adds write nothing to the journal.
  app.Frame(0.02);
  j.lines.clear();
  app.Frame(0.02);
  // The three OnAppFocus lines sit between b.OnFrame and c.OnFrame: the broadcast reaches
  // everyone, including "c", before the outer pass moves on to "c".
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a.OnPhysicsStep", "b.OnPhysicsStep", "c.OnPhysicsStep", "a.OnFrame",
                                               "b.OnFrame", "a.OnAppFocus", "b.OnAppFocus", "c.OnAppFocus", "c.OnFrame",
                                               "a.OnAfterFrame", "b.OnAfterFrame", "c.OnAfterFrame"}));
}

TEST_F(SceneFixture, SceneLoadKeepsDontDestroyOnLoadObjects) {
  world.Scenes().Register("A", [](engine::Scene& s) { s.CreateEntity("fromA"); });
  world.Scenes().Register("B", [](engine::Scene& s) { s.CreateEntity("fromB"); });
  // Outside a frame the load is done by the time Load returns, so "fromA" exists before the keeper
  // is made.
  ASSERT_TRUE(world.Scenes().Load("A"));
  auto& keeper = scene.CreateEntity("keeper");
  scene.KeepAcrossScenes(keeper);
  ASSERT_TRUE(world.Scenes().Load("B"));
  EXPECT_EQ(scene.Find("fromA"), nullptr);
  EXPECT_NE(scene.Find("fromB"), nullptr);
  // Compares addresses: the keeper is the same object as before, not a copy made for the new
  // scene.
  EXPECT_EQ(scene.Find("keeper"), &keeper);
  EXPECT_EQ(scene.Name(), "B");
  // A name that was never registered is refused with false.
  EXPECT_FALSE(world.Scenes().Load("Missing"));
}

// All hooks and handlers write into the same journal as the probe, so one list shows how they
// interleave with building, waking and destroying.
TEST_F(SceneFixture, SceneChangesAreAnnouncedOnceBuiltAndStartUpHooksRunAroundTheFirstLoadOnly) {
  world.Scenes().Register("A", [&](engine::Scene& s) {
    j.lines.push_back("build A");
    s.CreateEntity("a").Add<Probe>(j, "a");
  });
  world.Scenes().Register("B", [&](engine::Scene&) { j.lines.push_back("build B"); });
  world.Scenes().AddBeforeFirstSceneHook([&] { j.lines.push_back("before first"); });
  world.Scenes().AddAfterFirstSceneHook([&] {
    j.lines.push_back("after first in " + scene.Name() + (scene.Find("a") ? " with a" : ""));
  });
  world.Scenes().ActiveSceneChanged().Subscribe([&](const std::string& from, const std::string& to) {
    j.lines.push_back("changed " + from + "->" + to);
  });
  EXPECT_FALSE(world.Scenes().Load("Missing"));
  EXPECT_TRUE(j.lines.empty()) << "a refused load is not the first one";
  ASSERT_TRUE(world.Scenes().Load("A"));
  ASSERT_TRUE(world.Scenes().Load("B"));
  ASSERT_TRUE(world.Scenes().Load("A"));
  // On each load the old objects are destroyed first, then the new scene is built and its
  // components woken, and only then is the change announced. The "after first" hook therefore
  // finds "a" in place. The two hooks appear once, although three loads succeed.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"before first", "build A", "a.OnWake", "a.OnEnabled", "changed ->A",
                                               "after first in A with a", "a.OnDisabled", "a.OnDestroyed", "build B",
                                               "changed A->B", "build A", "a.OnWake", "a.OnEnabled",
                                               "changed B->A"}));
}

TEST_F(SceneFixture, TransformParentChildWorldPose) {
  auto& parent = scene.CreateEntity("p");
  auto& child = scene.CreateEntity("c", &parent.GetTransform());
  parent.GetTransform().SetPosition({1, 0, 0});
  parent.GetTransform().SetRotation(engine::YawRotation(90.0f));
  child.GetTransform().SetLocalPosition({0, 0, 1});
  const auto p = child.GetTransform().Position();
  // A yaw of 90 turns the child's local +z toward world +x, so its offset of 1 adds to the
  // parent's x: 1 + 1 = 2, and z becomes 0.
  EXPECT_NEAR(p.x, 2.0f, 1e-5f);
  EXPECT_NEAR(p.z, 0.0f, 1e-5f);
  // Passing true keeps the world pose when the parent changes; otherwise the local (0, 0, 1) would
  // now be read as the world position.
  child.GetTransform().SetParent(nullptr, true);
  EXPECT_NEAR(child.GetTransform().Position().x, 2.0f, 1e-5f);
  // Refused with false, since a transform under itself would make a loop in the hierarchy.
  EXPECT_FALSE(parent.GetTransform().SetParent(&parent.GetTransform()));
}

// Creating objects from OnDestroyed changes the scene's lists while the destroy pass is using
// them. One spawner makes roots and the other adds children to the very object that is going.
TEST_F(SceneFixture, OnDestroyMayCreateObjectsAndChildren) {
  struct Spawner : Component {
    int count = 0;
    bool asChildren = false;
    void OnDestroyed() override {
      for (int i = 0; i < count; ++i) {
        GetScene().CreateEntity("spawned", asChildren ? &GetTransform() : nullptr);
      }
    }
  };
  auto& host = scene.CreateEntity("host");
  auto& loose = host.Add<Spawner>();
  loose.count = 64;  // enough to move the scene's object list while it is being walked
  auto& parent = scene.CreateEntity("parent");
  parent.Add<Spawner>().asChildren = true;
  parent.Find<Spawner>()->count = 3;
  app.Frame(0.01);
  // Destroys the component only, so its host stays and accounts for the 1 in the count below.
  scene.Destroy(loose);
  scene.Destroy(parent);
  app.Frame(0.01);
  EXPECT_NE(scene.Find("host"), nullptr);
  EXPECT_EQ(scene.Find("parent"), nullptr);
  // The loose spawns stay; the children of the destroyed parent go with it.
  EXPECT_EQ(scene.ObjectCount(), 1u + 64u);
  // No spawned object may be left as a root that still points at the destroyed parent.
  for (Entity* root : scene.RootObjects()) EXPECT_EQ(root->GetTransform().Parent(), nullptr);
}

// NotifyQuit must reach every component before a load asked for on the way takes effect.
TEST_F(SceneFixture, SceneLoadAskedDuringQuitWaitsForEveryComponent) {
  struct Loader : Component {
    // Applied at once, this load would destroy the listener, which was created after the loader,
    // before it was told.
    void OnAppQuit() override { GetScene().GetWorld().Scenes().Load("Next"); }
  };
  struct Listener : Component {
    bool* told = nullptr;
    void OnAppQuit() override { *told = true; }
  };
  world.Scenes().Register("Next", [](engine::Scene& s) { s.CreateEntity("fromNext"); });
  bool told = false;
  scene.CreateEntity("loader").Add<Loader>();
  scene.CreateEntity("listener").Add<Listener>().told = &told;
  app.Frame(0.01);
  app.NotifyQuit();
  EXPECT_TRUE(told);
  // The waiting load is applied before NotifyQuit returns; no further frame is needed.
  EXPECT_EQ(scene.Name(), "Next");
  EXPECT_NE(scene.Find("fromNext"), nullptr);
  EXPECT_EQ(scene.Find("loader"), nullptr);
}

// A load asked for while another scene is being built waits for that build and then replaces its
// result.
TEST_F(SceneFixture, SceneLoadAskedWhileBuildingFollowsTheBuild) {
  struct Redirect : Component {
    void OnWake() override { GetScene().GetWorld().Scenes().Load("B"); }
  };
  world.Scenes().Register("A", [](engine::Scene& s) {
    s.CreateEntity("a1").Add<Redirect>();
    s.CreateEntity("a2");
  });
  world.Scenes().Register("B", [](engine::Scene& s) { s.CreateEntity("fromB"); });
  // True means that "A" was accepted, though "B" is the active scene by the time the call returns.
  ASSERT_TRUE(world.Scenes().Load("A"));
  EXPECT_EQ(scene.Name(), "B");
  EXPECT_NE(scene.Find("fromB"), nullptr);
  // "a2" was part of "A" and went with it. Had "B" been loaded in the middle of the build, "a2"
  // could have ended up inside it.
  EXPECT_EQ(scene.Find("a2"), nullptr);
}

TEST_F(SceneFixture, WhatIsAddedToAnObjectThatIsGoingGoesWithoutWaking) {
  auto& doomed = scene.CreateEntity("doomed");
  app.Frame(0.01);
  scene.Destroy(doomed);
  // Add still returns a usable component, but one that never wakes and so never reports OnDisabled
  // or OnDestroyed either.
  doomed.Add<Probe>(j, "late");
  auto& child = scene.CreateEntity("child", &doomed.GetTransform());
  Ref<Entity> childRef = &child;
  EXPECT_TRUE(j.lines.empty());
  EXPECT_EQ(scene.FindFirst<Probe>(true), nullptr);
  // The child takes over the pending state from its parent when it is created, although Destroy
  // was called before it existed.
  EXPECT_TRUE(child.IsDestroyPending());
  app.Frame(0.01);
  EXPECT_TRUE(j.lines.empty());
  EXPECT_FALSE(childRef);
  EXPECT_EQ(scene.ObjectCount(), 0u);
}

// The added components land in the same list that is being walked to disable the object.
TEST_F(SceneFixture, OnDisableMayAddComponentsToItsObject) {
  struct Adder : Component {
    void OnDisabled() override {
      for (int i = 0; i < 16; ++i) Owner().Add<Component>();
    }
  };
  auto& go = scene.CreateEntity("go");
  go.Add<Adder>();
  go.SetActive(false);
  // The Adder itself and the 16 it added.
  EXPECT_EQ(go.Components().size(), 17u);
  go.SetActive(true);
  EXPECT_TRUE(go.Find<Adder>()->IsActiveAndEnabled());
}

// Uses no fixture because the world has to be destroyed inside the test, with "built" declared
// outside the block so that it can still be read afterwards.
TEST(WorldTeardown, SceneLoadAskedByADyingComponentIsIgnored) {
  struct LoadsOnDestroy : Component {
    void OnDestroyed() override { GetScene().GetWorld().Scenes().Load("Menu"); }
  };
  bool built = false;
  {
    World world{engine::WorldOptions{.logEcho = false}};
    // "Menu" is registered, so the name alone would not be a reason to refuse the load.
    world.Scenes().Register("Menu", [&](engine::Scene& s) {
      built = true;
      s.CreateEntity("menu");
    });
    world.GetScene().CreateEntity("a").Add<LoadsOnDestroy>();
  }
  EXPECT_FALSE(built);
}

}  // namespace

namespace {

// The Render hook asks for a scene and then throws, so the test covers both the caught exception
// and the rest of the frame after it.
TEST(ApplicationHookTests, AThrowingHookIsLoggedAndTheFrameCompletes) {
  engine::World world(engine::WorldOptions{.logEcho = false});
  engine::Application app(world);
  int errors = 0;
  world.GetLog().MessageReceived.Subscribe([&](const std::string&, const std::string&, engine::LogType type) {
    if (type == engine::LogType::Error) ++errors;
  });
  world.Scenes().Register("Next", [](engine::Scene& s) { s.CreateEntity("next"); });
  app.Render = [&] {
    world.Scenes().Load("Next");
    throw std::runtime_error("no device");
  };
  app.Frame(0.016);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(world.Scenes().ActiveSceneName(), "Next");  // the load still applied at the frame's end
  // Too small a step is not taken, and the default is in force afterwards. With 1e-7 s a step, one
  // frame of 0.016 s would need 160,000 steps.
  world.GetTime().SetFixedDeltaTime(1e-7f);
  EXPECT_FLOAT_EQ(world.GetTime().FixedDeltaTime(), engine::Time::DefaultFixedDeltaTime);
}

}  // namespace
