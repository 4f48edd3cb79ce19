#pragma once
// The developer overlay of an online match, toggled with F3 (read from the engine's keyboard):
// transport, session, role, timing, prediction and one line per spawned participant, as plain
// text lines in a fixed area at the top right (x = max(12, width − 342), y = 12, 330 × 520).
// The lines are composed as text first (ComposeLines, which tests read), then handed to the
// engine's text overlay, which draws them over the interface and takes no input, so the MENU
// button beneath stays clickable. Drawn only while shown and the peer listens; missing pieces
// read as neutral values ("n/a", 0, "Invalid", "Waiting"). Starts hidden in each scene.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/overlay/TextOverlay.h"

namespace game {

class IOnlineBootstrapView;
class IOnlineParticipantView;

class NetworkDebugOverlay : public engine::Component {
 public:
  engine::Ref<IOnlineBootstrapView> bootstrap;

  void Configure(engine::Ref<IOnlineBootstrapView> configured) { bootstrap = std::move(configured); }
  void OnWake() override { showOverlay_ = false; }
  void OnFrame() override;

  bool IsShown() const { return showOverlay_; }
  void SetShown(bool shown) { showOverlay_ = shown; }
  // The lines drawn in the last frame (empty when nothing was drawn).
  const std::vector<std::string>& Lines() const { return lines_; }

  // This frame's lines into `out` (its strings are reused).
  void ComposeLines(std::vector<std::string>& out) const;
  // The name of a replicated phase value; "Unknown" for any value outside the phases.
  static const char* PhaseName(std::int32_t value);
  static engine::OverlayArea Area(int screenWidth);

 private:
  bool showOverlay_ = false;
  std::vector<std::string> lines_;
  mutable std::vector<IOnlineParticipantView*> participants_;
};

}  // namespace game
