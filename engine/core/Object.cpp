/*
 * Points the shared control block at the object while it lives.
 */
#include "engine/core/Object.h"

namespace engine {

Object::Object() : control_(std::make_shared<ObjectControl>()) { control_->object = this; }

// Runs after derived destructors, so handles still resolve during those.
Object::~Object() { control_->object = nullptr; }

}  // namespace engine
