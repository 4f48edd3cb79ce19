#pragma once
// A screen that owns a status line other layers may write to: the online match hub, which sits
// below the screens, finds it in the scene (inactive ones included) and shows its status texts
// there when it was given no label of its own. Null while the screen has no status line.
namespace engine {
class Label;
}

namespace game {

class IStatusLabelProvider {
 public:
  virtual ~IStatusLabelProvider() = default;
  virtual engine::Label* ProvidedStatusLabel() const = 0;
};

}  // namespace game
