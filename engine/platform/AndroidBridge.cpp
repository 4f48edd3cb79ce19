/*
 * Keeps one bridge per world in a World slot and fills it on first use, so callers get JNI on
 * Android and the recorder elsewhere without choosing.
 */
#include "engine/platform/AndroidBridge.h"

#include "engine/core/World.h"
#include "engine/platform/RecordingAndroidBridge.h"
#ifdef __ANDROID__
#include "engine/platform/JniAndroidBridge.h"
#endif

namespace engine {
namespace {

std::unique_ptr<AndroidBridge> PlatformBridge() {
#ifdef __ANDROID__
  return std::make_unique<JniAndroidBridge>();
#else
  return std::make_unique<RecordingAndroidBridge>();
#endif
}

struct BridgeSlot {
  std::unique_ptr<AndroidBridge> bridge;
};

}  // namespace

AndroidBridge& AndroidBridge::Current() {
  auto& slot = World::Current().Slot<BridgeSlot>();
  // After Install(nullptr) the slot is empty, so this builds the default again.
  if (!slot.bridge) slot.bridge = PlatformBridge();
  return *slot.bridge;
}

void AndroidBridge::Install(std::unique_ptr<AndroidBridge> bridge) {
  World::Current().Slot<BridgeSlot>().bridge = std::move(bridge);
}

}  // namespace engine
