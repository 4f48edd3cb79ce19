/*
 * Checks how JSON documents become scene objects and meshes, without opening a window. A shared
 * fixture makes a world on the test templates folder, registers a probe component for templates to
 * fill, and collects logged errors. The tests build templates by name, from that folder or from
 * documents registered in memory, then look at the objects or at the error list. A refused
 * template is expected to return null, add no objects and log one error that names it. Mesh
 * documents are also parsed directly, where the error comes back in a string instead of the log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/MeshAsset.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/RenderSettings.h"

namespace {

using nlohmann::json;

// Records what its fields held when it woke: a template must set them first.
struct Probe : engine::Component {
  float speed = 0.0f;
  std::string label;
  engine::Ref<engine::Entity> anchor;
  std::vector<engine::Ref<engine::Entity>> parts;
  // Speeds are limited to 0 to 1000, so -1 can only mean that OnWake has not run.
  float speedAtWake = -1.0f;
  bool anchorAtWake = false;
  // Takes copies at wake time: a field set too late would look right in speed or anchor, but not
  // in these two.
  void OnWake() override {
    speedAtWake = speed;
    anchorAtWake = static_cast<bool>(anchor);
  }
};

// GoogleTest makes a new fixture for each test, so documents registered in one test's world, and
// templates loaded there, are not seen by the next.
struct TemplateFixture : ::testing::Test {
  std::vector<std::string> errors;  // outlives the world, which may log as it goes
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_TEMPLATES_DIR, .logEcho = false}};
  // Declared after the world, so the scope is left before the world is destroyed.
  engine::World::Scope scope{world};

  void SetUp() override {
    // Ties JSON field names to members. A field name that is not read here, such as "sped", makes
    // the template invalid, and so does a speed outside 0 to 1000. It has to be registered before
    // a template that uses "Probe" is built, which is why it stands in SetUp.
    world.Slot<engine::ComponentRegistry>().Register<Probe>("Probe", [](Probe& probe, engine::ComponentFields& f) {
      f.Reader().Float("speed", probe.speed, 0.0f, 1000.0f);
      f.Reader().Text("label", probe.label);
      f.Reference("anchor", [&probe](engine::Entity& target) { probe.anchor = engine::RefTo(&target); });
      // Runs once for each entry of the list, in order, with the object already looked up. Pushing
      // back without a check keeps duplicates.
      f.ReferenceList("parts", [&probe](engine::Entity& target) { probe.parts.push_back(engine::RefTo(&target)); });
    });
    // Only errors are kept, so the tests can count them exactly even if other messages are logged.
    world.GetLog().MessageReceived.Subscribe(
        [this](const std::string& text, const std::string&, engine::LogType type) {
          if (type == engine::LogType::Error) errors.push_back(text);
        });
  }
};

TEST_F(TemplateFixture, BuildsHierarchyMeshesMaterialsAndComponentsBeforeWake) {
  engine::Entity& parent = world.GetScene().CreateEntity("Holder");
  engine::Entity* wand = engine::BuildFromTemplate(world.GetScene(), "Tests/Wand", &parent.GetTransform());
  // The message is picked with a check for an empty list, since front() on an empty vector is
  // undefined.
  ASSERT_NE(wand, nullptr) << (errors.empty() ? "" : errors.front());
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(wand->Name(), "Wand");
  EXPECT_EQ(wand->GetTransform().Parent(), &parent.GetTransform());

  engine::Entity* staff = wand->FindChild("Staff");
  // Paths are relative to the object asked and use a slash for each level down.
  engine::Entity* head = wand->FindChild("Staff/Head");
  engine::Entity* hidden = wand->FindChild("Hidden");
  ASSERT_TRUE(staff && head && hidden && wand->FindChild("Hat"));
  EXPECT_FLOAT_EQ(staff->GetTransform().LocalPosition().x, 0.5f);
  EXPECT_FLOAT_EQ(staff->GetTransform().LocalScale().x, 0.2f);
  // 90 degrees about z turns the staff's +y toward -x.
  const engine::Vec3 up = staff->GetTransform().LocalRotation() * engine::Vec3(0, 1, 0);
  EXPECT_NEAR(up.x, -1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(head->GetTransform().LocalScale().y, 1.5f);
  EXPECT_FALSE(hidden->ActiveSelf());

  auto* wood = staff->Find<engine::MeshRenderer>();
  ASSERT_NE(wood, nullptr);
  EXPECT_EQ(wood->Mesh(), engine::PrimitiveType::Cylinder);
  ASSERT_TRUE(wood->SharedMaterial());
  EXPECT_EQ(wood->SharedMaterial()->Name(), "Wood");
  EXPECT_NEAR(wood->SharedMaterial()->GetColor("_BaseColor").r, 0.45f, 1e-6f);
  auto* gem = head->Find<engine::MeshRenderer>();
  ASSERT_TRUE(gem && gem->Asset());
  EXPECT_EQ(gem->Asset()->TriangleCount(), 8u);
  // Colours go with vertices one to one; the "colour count" case further down breaks this rule and
  // is refused.
  EXPECT_EQ(gem->Asset()->Colors().size(), gem->Asset()->Data().vertices.size());
  EXPECT_TRUE(gem->SharedMaterial()->HasProperty("_EmissionColor"));
  // The root has no renderer of its own: the meshes sit on its children.
  EXPECT_EQ(wand->Find<engine::MeshRenderer>(), nullptr);

  auto* probe = wand->Find<Probe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_TRUE(probe->IsAwake());
  // 90 rather than -1 or 0 shows that OnWake ran, and that it ran after the field was set.
  EXPECT_FLOAT_EQ(probe->speedAtWake, 90.0f);
  EXPECT_TRUE(probe->anchorAtWake);
  // The root's probe points at a grandchild, so the whole hierarchy has to exist before references
  // are looked up, and the lookup has to be done before the probe wakes.
  EXPECT_EQ(probe->anchor.Get(), head);
  EXPECT_EQ(probe->label, "wand");
  auto* headProbe = head->Find<Probe>();
  ASSERT_NE(headProbe, nullptr);
  EXPECT_EQ(headProbe->anchor.Get(), wand) << "\"@\" names the template's root";
}

TEST_F(TemplateFixture, InstancesAreIndependentAndTheTemplateIsParsedOnce) {
  engine::Entity* a = engine::BuildFromTemplate(world.GetScene(), "Tests/Wand");
  // Loaded between the two builds and compared after the second: an equal pointer means the second
  // build did not replace the parsed template.
  auto first = world.Slot<engine::ObjectTemplates>().Load("Tests/Wand");
  engine::Entity* b = engine::BuildFromTemplate(world.GetScene(), "Tests/Wand");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(world.Slot<engine::ObjectTemplates>().Load("Tests/Wand"), first);
  EXPECT_EQ(a->Find<Probe>()->anchor.Get(), a->FindChild("Staff/Head"));
  EXPECT_EQ(b->Find<Probe>()->anchor.Get(), b->FindChild("Staff/Head")) << "each copy points into itself";
  // Objects are separate for each instance, but the mesh asset is shared: both renderers hold the
  // same pointer.
  EXPECT_EQ(a->FindChild("Staff/Head")->Find<engine::MeshRenderer>()->Asset(),
            b->FindChild("Staff/Head")->Find<engine::MeshRenderer>()->Asset());
}

TEST_F(TemplateFixture, EulerOrderIsZThenXThenY) {
  // The other order would show: y first turns +z to +x, x then leaves +x alone, and f.y would be 0
  // instead of -1.
  const engine::Quat q = engine::EulerDegreesToRotation({90, 90, 0});
  // x first turns forward (+z) down to -y... then y leaves -y alone.
  const engine::Vec3 f = q * engine::Vec3(0, 0, 1);
  EXPECT_NEAR(f.y, -1.0f, 1e-5f);
  // Here too the order decides: y first would turn +x to -z, which z leaves alone, giving a y of 0
  // instead of 1.
  const engine::Quat r = engine::EulerDegreesToRotation({0, 90, 90});
  // z turns +x to +y, then y leaves +y alone.
  EXPECT_NEAR((r * engine::Vec3(1, 0, 0)).y, 1.0f, 1e-5f);
}

// Each broken template builds nothing and logs one error naming the template and the field.
TEST_F(TemplateFixture, BrokenTemplatesBuildNothingAndNameTheField) {
  // The field text includes its quotation marks, so the error must quote the key itself; a longer
  // word that contains it does not count.
  struct Case {
    const char* what;
    json doc;
    const char* field;
  };
  // A valid child for the path cases: "@G/Tip" gets as far as G and fails only at Tip.
  const json gem = {{"name", "G"}, {"meshAsset", "Tests/Meshes/Gem"}};
  // In nlohmann json a braced list becomes an object when each item is a pair that starts with a
  // string, and an array otherwise; this is why children and components need the extra braces. An
  // empty object has to be written as json::object(), because empty braces give null.
  std::vector<Case> cases = {
      {"unknown key", {{"colour", 1}}, "\"colour\""},
      {"unknown key on a child", {{"children", {{{"name", "A"}, {"sizes", 2}}}}}, "\"sizes\""},
      {"child without name", {{"children", {{{"mesh", "Cube"}}}}}, "\"name\""},
      {"position not three numbers", {{"position", {1, 2}}}, "\"position\""},
      {"non-number position", {{"position", {1, "x", 2}}}, "\"position\""},
      {"rotation of two numbers", {{"rotation", {1, 2}}}, "\"rotation\""},
      {"all-zero quaternion", {{"rotation", {0, 0, 0, 0}}}, "\"rotation\""},
      {"active not a bool", {{"active", 1}}, "\"active\""},
      {"unknown primitive", {{"mesh", "Torus"}}, "\"mesh\""},
      {"missing mesh asset", {{"meshAsset", "Tests/Meshes/Nope"}}, "\"meshAsset\""},
      {"mesh and mesh asset", {{"mesh", "Cube"}, {"meshAsset", "Tests/Meshes/Gem"}}, "\"meshAsset\""},
      {"material without mesh", {{"material", {{"baseColor", {1, 1, 1, 1}}}}}, "\"material\""},
      {"unknown shader", {{"mesh", "Cube"}, {"material", {{"shader", "Toon"}}}}, "\"shader\""},
      {"colour out of range", {{"mesh", "Cube"}, {"material", {{"baseColor", {2, 0, 0, 1}}}}}, "\"baseColor\""},
      {"unknown material key", {{"mesh", "Cube"}, {"material", {{"gloss", 1}}}}, "\"gloss\""},
      {"unknown component type", {{"components", {{{"type", "Nope"}}}}}, "\"type\""},
      {"component without type", {{"components", {{{"fields", json::object()}}}}}, "\"type\""},
      {"unknown component field", {{"components", {{{"type", "Probe"}, {"fields", {{"sped", 1}}}}}}}, "\"sped\""},
      {"field out of range", {{"components", {{{"type", "Probe"}, {"fields", {{"speed", -5}}}}}}}, "\"speed\""},
      {"reference without @", {{"components", {{{"type", "Probe"}, {"fields", {{"anchor", "Staff"}}}}}}},
       "\"anchor\""},
      {"missing child path",
       {{"children", {gem}}, {"components", {{{"type", "Probe"}, {"fields", {{"anchor", "@G/Tip"}}}}}}},
       "\"anchor\""},
      {"missing child path on a child",
       {{"children", {{{"name", "A"}, {"components", {{{"type", "Probe"}, {"fields", {{"anchor", "@B"}}}}}}}}}},
       "\"anchor\""},
  };
  // Wraps a parts value in a document that is otherwise valid, with children A and B, so that only
  // the parts value can be at fault.
  const auto probeWithParts = [](json parts) {
    return json{{"children", {{{"name", "A"}}, {{"name", "B"}}}},
                {"components", {{{"type", "Probe"}, {"fields", {{"parts", parts}}}}}}};
  };
  cases.push_back({"parts not a list", probeWithParts("@A"), "\"parts\""});
  // In this case and the next two the bad entry follows a valid "@A", so checking only the first
  // entry of the list would not be enough.
  cases.push_back({"a part without @", probeWithParts(json::array({"@A", "B"})), "\"parts\""});
  cases.push_back({"a part that is no text", probeWithParts(json::array({"@A", 3})), "\"parts\""});
  cases.push_back({"a missing part", probeWithParts(json::array({"@A", "@C"})), "\"parts\""});
  json deep = {{"name", "L"}};
  // Each pass wraps the document so far in a new parent. 80 passes around the first node give 81
  // nested levels, each valid by itself, so only the depth can be refused.
  for (int i = 0; i < 80; ++i) deep = {{"name", "L"}, {"children", {deep}}};
  cases.push_back({"nesting too deep", deep, "\"children\""});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Each case gets its own name, because the outcome of a load is remembered by name and a
    // reused one could return the previous case's result.
    const std::string name = "Tests/Broken" + std::to_string(i);
    world.GetResources().Register(name, cases[i].doc);
    errors.clear();
    // Taken before the builds to catch objects left behind by a template that fails halfway, for
    // example at a reference looked up after the children were made.
    const std::size_t before = world.GetScene().ObjectCount();
    EXPECT_EQ(engine::BuildFromTemplate(world.GetScene(), name), nullptr) << cases[i].what;
    // The repeated call is deliberate: it must fail again without adding a second error.
    EXPECT_EQ(engine::BuildFromTemplate(world.GetScene(), name), nullptr) << cases[i].what;
    EXPECT_EQ(world.GetScene().ObjectCount(), before) << cases[i].what;
    // An assertion, since the next lines read errors[0].
    ASSERT_EQ(errors.size(), 1u) << cases[i].what << ": logged once, however often it is asked for";
    EXPECT_NE(errors[0].find(name), std::string::npos) << cases[i].what << ": " << errors[0];
    EXPECT_NE(errors[0].find(cases[i].field), std::string::npos) << cases[i].what << ": " << errors[0];
  }
}

TEST_F(TemplateFixture, AListOfReferencesNamesItsObjectsInOrder) {
  // The list mixes a grandchild, the root ("@") and the same child twice, so neither sorting nor
  // dropping duplicates would pass.
  world.GetResources().Register(
      "Tests/Parts", {{"children", {{{"name", "A"}}, {{"name", "B"}, {"children", {{{"name", "C"}}}}}}},
                      {"components", {{{"type", "Probe"}, {"fields", {{"parts", {"@B/C", "@", "@A", "@A"}}}}}}}});
  engine::Entity* built = engine::BuildFromTemplate(world.GetScene(), "Tests/Parts");
  ASSERT_NE(built, nullptr) << (errors.empty() ? "" : errors.front());
  const auto& parts = built->Find<Probe>()->parts;
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].Get(), built->FindChild("B/C"));
  EXPECT_EQ(parts[1].Get(), built);
  EXPECT_EQ(parts[2].Get(), built->FindChild("A"));
  EXPECT_EQ(parts[3].Get(), built->FindChild("A"));
  // A second instance names its own objects.
  engine::Entity* other = engine::BuildFromTemplate(world.GetScene(), "Tests/Parts");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->Find<Probe>()->parts[0].Get(), other->FindChild("B/C"));
}

TEST_F(TemplateFixture, BadJsonAndMissingTemplatesBuildNothing) {
  // The names stand for a file that does not parse, a file that is not there, and a path that
  // climbs out of the resources folder with "..". The last is refused even though "Tests/Wand"
  // itself can be built.
  for (const char* name : {"Tests/BadJson", "Tests/NoSuchTemplate", "../Tests/Wand"}) {
    errors.clear();
    EXPECT_EQ(engine::BuildFromTemplate(world.GetScene(), name), nullptr) << name;
    ASSERT_EQ(errors.size(), 1u) << name;
    EXPECT_NE(errors[0].find(name), std::string::npos) << errors[0];
  }
  // This test creates no objects of its own, so the count must be exactly zero.
  EXPECT_EQ(world.GetScene().ObjectCount(), 0u);
}

// Mesh assets: what a renderer may be handed, and what is refused.
TEST(MeshAssetTest, RefusesBadMeshesNamingTheField) {
  // One valid triangle with unit normals. Each case below replaces or adds a single key in a copy
  // of it, so the error can be traced to that key.
  const json good = {{"vertices", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
                     {"normals", {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}}},
                     {"indices", {0, 2, 1}}};
  std::string error;
  auto asset = engine::MeshAsset::FromJson(good, "mesh asset \"Tri\"", error);
  ASSERT_TRUE(asset) << error;
  EXPECT_EQ(asset->TriangleCount(), 1u);
  // Colours are optional, and a mesh without them has an empty list rather than a filled-in
  // default.
  EXPECT_TRUE(asset->Colors().empty());

  struct Case {
    const char* what;
    const char* key;
    json value;
  };
  // 1e39 is a finite double but lies beyond the largest float, about 3.4e38, so it does not
  // survive as a float coordinate. With too few vertices the three normals and index 2 no longer
  // fit either, yet the message still has to name "vertices".
  const std::vector<Case> cases = {
      {"index past the last vertex", "indices", {0, 2, 3}},
      {"negative index", "indices", {0, -1, 1}},
      {"indices not in threes", "indices", {0, 1}},
      {"no indices", "indices", json::array()},
      {"non-finite vertex", "vertices", {{0, 0, 0}, {1e39, 0, 0}, {0, 1, 0}}},
      {"too few vertices", "vertices", {{0, 0, 0}, {1, 0, 0}}},
      {"normal not unit", "normals", {{0, 0, -1}, {0, 0, -2}, {0, 0, -1}}},
      {"zero normal", "normals", {{0, 0, -1}, {0, 0, 0}, {0, 0, -1}}},
      {"normal count", "normals", {{0, 0, -1}}},
      {"colour count", "colors", {{1, 1, 1, 1}}},
      {"colour range", "colors", {{1, 1, 1, 1}, {1, 1, 3, 1}, {1, 1, 1, 1}}},
      {"unknown key", "uvs", {{0, 0}}},
  };
  for (const Case& c : cases) {
    json doc = good;
    doc[c.key] = c.value;
    // Emptied so that the previous case's message cannot satisfy the searches below.
    error.clear();
    EXPECT_EQ(engine::MeshAsset::FromJson(doc, "mesh asset \"Tri\"", error), nullptr) << c.what;
    EXPECT_NE(error.find("\"Tri\""), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(std::string("\"") + c.key + "\""), std::string::npos) << c.what << ": " << error;
  }
  for (const char* missing : {"vertices", "normals", "indices"}) {
    json doc = good;
    doc.erase(missing);
    EXPECT_EQ(engine::MeshAsset::FromJson(doc, "m", error), nullptr) << missing;
    EXPECT_NE(error.find(missing), std::string::npos) << error;
  }
}

TEST_F(TemplateFixture, RendererLoadsMeshAssetByNameAndKeepsThePrimitiveWhenItFails) {
  auto& object = world.GetScene().CreateEntity("Gem");
  auto& renderer = object.Add<engine::MeshRenderer>();
  EXPECT_TRUE(renderer.SetMeshAsset("Tests/Meshes/Gem"));
  ASSERT_TRUE(renderer.Asset());
  world.GetResources().Register("Tests/Meshes/BadIndices",
                                {{"vertices", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
                                 {"normals", {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
                                 {"indices", {0, 1, 7}}});
  // A new renderer that never had an asset, so a null Asset() afterwards shows that the failed
  // call stored nothing. Index 7 is out of range for three vertices.
  auto& other = world.GetScene().CreateEntity("Bad").Add<engine::MeshRenderer>();
  EXPECT_FALSE(other.SetMeshAsset("Tests/Meshes/BadIndices"));
  EXPECT_FALSE(other.Asset());
  // By this route the parse error goes to the log, while the caller only gets false.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("indices"), std::string::npos) << errors[0];
}

// The frame carries the asset to the device, and the asset stays alive while the frame does.
TEST_F(TemplateFixture, FrameDrawsCarryTheMeshAsset) {
  auto& cameraObject = world.GetScene().CreateEntity("Camera");
  // From (0, 2, -8) the direction (0, -2, 8) leads straight to the origin, which keeps the wand in
  // view.
  cameraObject.GetTransform().SetPositionAndRotation({0, 2, -8}, engine::LookRotation({0, -2, 8}));
  cameraObject.Add<engine::Camera>();
  ASSERT_NE(engine::BuildFromTemplate(world.GetScene(), "Tests/Wand"), nullptr);
  engine::RenderFrame frame;
  engine::BuildRenderFrame(world.GetScene(), engine::RenderSettings{}, 640, 360, 0.0f, frame);
  int assetDraws = 0, primitiveDraws = 0;
  // The conditional yields one of the two counters itself, not a copy, so the increment lands on
  // it. A draw without an asset is a primitive.
  for (const engine::MeshDraw& draw : frame.opaque) (draw.asset ? assetDraws : primitiveDraws)++;
  EXPECT_EQ(assetDraws, 1);
  EXPECT_EQ(primitiveDraws, 2) << "staff and hat; the inactive sphere is not drawn";
}

}  // namespace
