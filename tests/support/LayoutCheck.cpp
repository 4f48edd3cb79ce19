/*
 * Walks the shown controls or labels under a root object and reports those that break a layout
 * rule. Both checks first make sure the root exists, then gather objects through ShownUnder, which
 * leaves the decision on visibility to the driver. Offenders are collected in a stream, so one
 * failure names them all, and a success message gives the number checked.
 */
#include "tests/support/LayoutCheck.h"

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiControl.h"
#include "engine/ui/UiRect.h"

namespace testsupport {
namespace {

// Applied on each side of the safe area: a control 0.4 pixels over an edge passes, one 0.6 over is
// listed.
constexpr float Tolerance = 0.5f;

std::string Describe(const engine::UiBox& box) {
  std::ostringstream out;
  out << "(" << box.x << ", " << box.y << ") " << box.width << " x " << box.height;
  return out.str();
}

// Shown objects carrying T under the root, with their paths.
template <class T>
std::vector<std::pair<T*, std::string>> ShownUnder(const UiDriver& driver, std::string_view rootPath) {
  std::vector<std::pair<T*, std::string>> found;
  engine::Entity* root = driver.Find(rootPath);
  // An absent root yields an empty list, which looks the same as nothing shown; the callers test
  // for the root first to give it its own message.
  if (!root) return found;
  for (T* item : root->FindAllInChildren<T>(false)) {
    const std::string path = UiDriver::PathOf(item->Owner());
    if (driver.IsShown(path)) found.emplace_back(item, path);
  }
  return found;
}

}  // namespace

testing::AssertionResult ControlsInsideSafeArea(const UiDriver& driver, std::string_view rootPath) {
  engine::World& world = engine::World::Current();
  // Read from the current world, not from the driver, so the world being driven must be the
  // current one.
  const engine::ScreenRect area = world.Slot<engine::Screen>().SafeArea();
  if (!driver.Find(rootPath)) return testing::AssertionFailure() << "no object \"" << rootPath << "\"";
  std::ostringstream outside;
  int count = 0;
  for (const auto& [control, path] : ShownUnder<engine::UiControl>(driver, rootPath)) {
    const auto* rect = control->Owner().Find<engine::UiRect>();
    // Controls without a rectangle have no box to compare and do not count towards the total.
    if (!rect) continue;
    ++count;
    const engine::UiBox box = rect->ScreenBox();
    if (box.x < area.x - Tolerance || box.y < area.y - Tolerance || box.x + box.width > area.x + area.width + Tolerance ||
        box.y + box.height > area.y + area.height + Tolerance) {
      outside << "\n  " << path << " at " << Describe(box);
    }
  }
  // Checking nothing is a failure, so a screen that never opened cannot pass. LabelsFitTheirRects
  // has no such rule and succeeds with 0 labels.
  if (count == 0) return testing::AssertionFailure() << "no shown control under \"" << rootPath << "\"";
  if (!outside.str().empty()) {
    return testing::AssertionFailure() << "controls outside the safe area (" << area.x << ", " << area.y << ") "
                                       << area.width << " x " << area.height << ":" << outside.str();
  }
  return testing::AssertionSuccess() << count << " controls inside the safe area";
}

testing::AssertionResult LabelsFitTheirRects(const UiDriver& driver, std::string_view rootPath) {
  if (!driver.Find(rootPath)) return testing::AssertionFailure() << "no object \"" << rootPath << "\"";
  std::ostringstream overflowing;
  int count = 0;
  for (const auto& [label, path] : ShownUnder<engine::Label>(driver, rootPath)) {
    if (label->Text().empty()) continue;
    const engine::Canvas* canvas = label->Rect().RootCanvas();
    const float density = canvas ? canvas->PixelDensity() : 0.0f;
    // A label without a root canvas gets density 0 and is skipped; written this way round, the
    // test also skips NaN.
    if (!(density > 0.0f)) continue;
    // Done before Overflows and TextBlockPixels are asked, so that they answer for the present
    // text and density.
    label->UpdateLayout(density);
    ++count;
    if (label->Overflows()) {
      const engine::Vec2 block = label->TextBlockPixels();
      overflowing << "\n  " << path << " \"" << label->Text() << "\": text " << block.x << " x " << block.y
                  << " px in " << Describe(label->Rect().ScreenBox());
    }
  }
  if (!overflowing.str().empty()) return testing::AssertionFailure() << "labels whose text overflows:" << overflowing.str();
  return testing::AssertionSuccess() << count << " labels fit";
}

}  // namespace testsupport
