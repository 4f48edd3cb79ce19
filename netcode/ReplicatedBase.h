#pragma once
// What the layer needs of every replicated value or list: its place in its component (declaration
// order), its read permission and type tag, and encoding. Received values are staged first and
// committed only when the whole message decoded, so a bad message changes nothing.
#include <string>

#include "netcode/NetTypes.h"
#include "netcode/WireReader.h"
#include "netcode/WireWriter.h"

namespace netcode {

class NetComponent;

class ReplicatedBase {
 public:
  ReplicatedBase(NetComponent* owner, ReadPermission read);
  virtual ~ReplicatedBase() = default;
  ReplicatedBase(const ReplicatedBase&) = delete;
  ReplicatedBase& operator=(const ReplicatedBase&) = delete;

  ReadPermission Readers() const { return read_; }
  std::size_t Index() const { return index_; }
  NetComponent& Owner() const { return *owner_; }

  // Full value for a spawn, or what changed since the last send for a delta.
  virtual void Write(WireWriter& writer, bool full) const = 0;
  virtual bool ReadStaged(WireReader& reader, bool full) = 0;
  // raiseEvents is false for the values a spawn carries.
  virtual void CommitStaged(bool raiseEvents) = 0;
  virtual void DiscardStaged() = 0;
  virtual std::string Tag() const = 0;

  bool Dirty() const { return dirty_; }
  virtual void ClearDirty() { dirty_ = false; }

 protected:
  // True when this peer may write: not a client of a spawned object.
  bool CanWrite() const;
  void MarkDirty() { dirty_ = true; }

 private:
  NetComponent* owner_;
  ReadPermission read_;
  std::size_t index_ = 0;
  bool dirty_ = false;
};

}  // namespace netcode
