#pragma once
// Whether the mouse pointer rests on a user-interface element, as the world's UI event system
// reports it. A world without an event system (none registered) never has the pointer over UI,
// so clicks always reach the game.
#include <functional>

namespace engine {

class UiPointerQuery {
 public:
  // The current world's query.
  static UiPointerQuery& Current();

  // The UI event system registers its test; an empty function unregisters it.
  void SetSource(std::function<bool()> isPointerOverUi) { source_ = std::move(isPointerOverUi); }
  bool HasSource() const { return static_cast<bool>(source_); }
  bool IsPointerOverUi() const { return source_ && source_(); }

 private:
  std::function<bool()> source_;
};

}  // namespace engine
