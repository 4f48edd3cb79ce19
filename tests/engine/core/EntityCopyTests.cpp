// Scene::Copy: a tree of objects copied with its components' settings, never their event
// subscribers, and with handles into the original pointing into the copy.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/EntityCopyMap.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace {

using engine::Component;
using engine::Entity;
using engine::Ref;

// A component as a scene file would configure it: plain fields, handles, an event.
class Holder : public Component {
 public:
  int number = 0;
  std::string text;
  Ref<Entity> object;
  Ref<Holder> other;
  engine::Event<int> Fired;
  // What the object handle resolved to at the moment of waking. A copy woken before its handles
  // were remapped would record the original's target here.
  Entity* objectAtWake = nullptr;
  int wakes = 0;

  // The handles are copied as they are and still point at the original's targets until RemapRefs
  // runs. Fired, objectAtWake and wakes are left at their defaults, so the clone has no
  // subscribers and counts its own wakes. A new setting has to be added here as well, or copies
  // lose it.
  std::unique_ptr<Component> Clone() const override {
    auto copy = std::make_unique<Holder>();
    copy->number = number;
    copy->text = text;
    copy->object = object;
    copy->other = other;
    return copy;
  }
  // A handle to something inside the copied tree becomes a handle to its counterpart; one that
  // points outside comes back unchanged.
  void RemapRefs(const engine::EntityCopyMap& map) override {
    object = map.Remap(object);
    other = map.Remap(other);
  }
  void OnWake() override {
    ++wakes;
    objectAtWake = object.Get();
  }
};

// Has no Clone of its own, which is what makes Scene::Copy leave it out.
class Uncopyable : public Component {};

struct CopyFixture : ::testing::Test {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  // Declared after the world and so destroyed before it; the world stays current for the whole
  // test.
  engine::World::Scope scope{world};
  engine::Application app{world};
  engine::Scene& scene = world.GetScene();
  std::vector<std::string> warnings;

  CopyFixture() {
    world.GetLog().MessageReceived.Subscribe([this](const std::string& text, const std::string&, engine::LogType type) {
      if (type == engine::LogType::Warning) warnings.push_back(text);
    });
  }
};

// The tree is Row with the children Label and Hidden, and Deep under Label. Its handles cover an
// entity deeper in the tree, an entity outside it and a component further up, so remapping has to
// wait until the whole tree has been cloned.
TEST_F(CopyFixture, CopiesTheTreeWithFieldsAndHandlesIntoTheCopy) {
  Entity& outside = scene.CreateEntity("Outside");
  Entity& row = scene.CreateEntity("Row");
  row.SetLayer(5);
  row.GetTransform().SetLocalPosition({1.0f, 2.0f, 3.0f});
  Entity& label = scene.CreateEntity("Label", &row.GetTransform());
  Entity& hidden = scene.CreateEntity("Hidden", &row.GetTransform());
  hidden.SetActive(false);
  Entity& deep = scene.CreateEntity("Deep", &label.GetTransform());

  auto& top = row.Add<Holder>();
  top.number = 7;
  top.text = "seven";
  top.object = &deep;  // inside: follows into the copy
  auto& lower = label.Add<Holder>();
  lower.object = &outside;  // outside: kept
  lower.other = &top;       // inside, to a component
  auto& off = deep.Add<Holder>();
  // Being disabled must not keep a component from being copied, and its clone must be disabled
  // too.
  off.SetEnabled(false);
  int fired = 0;
  top.Fired.Subscribe([&](int) { ++fired; });

  Entity& parent = scene.CreateEntity("Parent");
  // The copy goes under a different parent than the original, which has none; the local position
  // is what carries over.
  Entity& copy = scene.Copy(row, &parent.GetTransform());

  EXPECT_EQ(copy.Name(), "Row");
  EXPECT_EQ(copy.Layer(), 5);
  EXPECT_EQ(copy.GetTransform().Parent(), &parent.GetTransform());
  EXPECT_EQ(copy.GetTransform().LocalPosition(), engine::Vec3(1.0f, 2.0f, 3.0f));
  Entity* copyLabel = copy.FindChild("Label");
  Entity* copyDeep = copy.FindChild("Label/Deep");
  Entity* copyHidden = copy.FindChild("Hidden");
  ASSERT_TRUE(copyLabel && copyDeep && copyHidden);
  // The inactive child is copied like the others and keeps its own inactive flag.
  EXPECT_FALSE(copyHidden->ActiveSelf());
  EXPECT_EQ(row.GetTransform().Children().size(), 2u) << "the original keeps its children";

  auto* copyTop = copy.Find<Holder>();
  auto* copyLower = copyLabel->Find<Holder>();
  auto* copyOff = copyDeep->Find<Holder>();
  ASSERT_TRUE(copyTop && copyLower && copyOff);
  EXPECT_EQ(copyTop->number, 7);
  EXPECT_EQ(copyTop->text, "seven");
  EXPECT_EQ(copyTop->object.Get(), copyDeep);
  EXPECT_EQ(copyLower->object.Get(), &outside);
  EXPECT_EQ(copyLower->other.Get(), copyTop);
  EXPECT_FALSE(copyOff->Enabled());
  EXPECT_EQ(top.object.Get(), &deep) << "the original is untouched";

  EXPECT_EQ(copyTop->Fired.Count(), 0u) << "subscribers stay with the original";
  // Raised on the copy first and then on the original: the counter moves only for the second, so
  // the two events share nothing.
  copyTop->Fired.Invoke(1);
  EXPECT_EQ(fired, 0);
  top.Fired.Invoke(1);
  EXPECT_EQ(fired, 1);

  // Every clone woke once, after its handles pointed into the copy.
  EXPECT_EQ(copyTop->wakes, 1);
  EXPECT_EQ(copyTop->objectAtWake, copyDeep);
  EXPECT_TRUE(warnings.empty());
}

// One component that cannot be copied costs only itself: the entity and its Holder still arrive,
// and the single warning names the type left out.
TEST_F(CopyFixture, LeavesOutWhatCannotBeCopiedWithAWarning) {
  Entity& row = scene.CreateEntity("Row");
  row.Add<Uncopyable>();
  row.Add<Holder>().number = 3;
  Entity& copy = scene.Copy(row);
  EXPECT_EQ(copy.Find<Uncopyable>(), nullptr);
  ASSERT_NE(copy.Find<Holder>(), nullptr);
  EXPECT_EQ(copy.Find<Holder>()->number, 3);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Uncopyable"), std::string::npos) << warnings[0];
  // With no parent given, the copy becomes a root.
  EXPECT_EQ(copy.GetTransform().Parent(), nullptr);
}

TEST_F(CopyFixture, CopyUnderItselfStopsAtTheOriginalChildren) {
  Entity& row = scene.CreateEntity("Row");
  scene.CreateEntity("Child", &row.GetTransform());
  Entity& child = *row.FindChild("Child");
  Entity& copy = scene.Copy(row, &row.GetTransform());
  // Row now holds Child and the copy. The copy holds only Child: had it been read from the live
  // child list, it would have found itself there.
  EXPECT_EQ(row.GetTransform().Children().size(), 2u);
  EXPECT_EQ(copy.GetTransform().Children().size(), 1u);
  // Under a descendant: the copy holds the tree as it was before.
  Entity& deeper = scene.Copy(row, &child.GetTransform());
  // By now Row has two children, Child and the first copy, and both are in the new one. The Child
  // inside it is empty, although the original Child has just received this copy.
  EXPECT_EQ(deeper.GetTransform().Children().size(), 2u);
  EXPECT_EQ(deeper.FindChild("Child")->GetTransform().Children().size(), 0u);
}

TEST_F(CopyFixture, ComponentsOfACopyMadeDuringABuildWakeWhenTheBuildEnds) {
  Entity& row = scene.CreateEntity("Row");
  row.Add<Holder>();
  Holder* copied = nullptr;
  {
    // Holds back OnWake while it lives. The clone can already be found and read, but has not
    // woken; closing the block wakes it exactly once.
    engine::Scene::BuildScope build(scene);
    copied = scene.Copy(row).Find<Holder>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->wakes, 0);
  }
  EXPECT_EQ(copied->wakes, 1);
}

}  // namespace
