#pragma once
// Base of every user-interface component, with its kind: the UI system sorts through a
// hierarchy's components every frame, and one type test per component (then a switch) keeps
// that cheap.
#include <cstdint>

#include "engine/core/Component.h"

namespace engine {

enum class UiNodeKind : std::uint8_t { Rect, Canvas, Raycaster, Group, Visual, Control };

class UiNode : public Component {
 public:
  UiNodeKind NodeKind() const { return kind_; }

 protected:
  explicit UiNode(UiNodeKind kind) : kind_(kind) {}

 private:
  UiNodeKind kind_;
};

}  // namespace engine
