#pragma once
// Marks the object the local human steers offline: carried by the keyboard and mouse input of
// that participant only, so presentation can tell the local human apart without the input layer.
namespace game {

class ILocalHumanInput {
 public:
  virtual ~ILocalHumanInput() = default;
};

}  // namespace game
