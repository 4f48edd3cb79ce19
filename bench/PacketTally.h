#pragma once
// Sorts one peer's payloads by what they carry, for the bandwidth bench: each message's bytes
// (its type and length included) go to one row, named by message type and, for values and calls,
// by the template and component they address ("values NetworkParticipant/NetworkTransform", with
// " [own]" for the receiver's own objects); the packet headers get a row of their own. A
// values message is split further by value when the receiving peer knows the component (it
// reads each value through the component's own decoder and drops the result), and a value whose
// bytes equal the last ones received for it counts as resent unchanged.
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace netcode {
class NetComponent;
}

namespace bench {

struct TallyRow {
  std::uint64_t bytes = 0;
  std::uint64_t messages = 0;
  std::uint64_t unchanged = 0;  // values resent with the bytes they had
  std::uint64_t unchangedBytes = 0;
};

class PacketTally {
 public:
  // Finds the receiving peer's component `component` of object `object` (null when unknown).
  using ComponentLookup = std::function<netcode::NetComponent*(std::uint32_t object, std::uint32_t component)>;
  // Names a template index ("NetworkParticipant").
  using TemplateNamer = std::function<std::string(std::uint32_t templateIndex)>;

  // Names a component's value by index, and a call by id (empty: the value's index and type, or
  // the call's id).
  using ValueNamer = std::function<std::string(const netcode::NetComponent&, std::size_t index)>;
  using CallNamer = std::function<std::string(const netcode::NetComponent&, std::uint32_t id)>;

  void SetLookup(ComponentLookup lookup) { lookup_ = std::move(lookup); }
  void SetTemplateNamer(TemplateNamer namer) { namer_ = std::move(namer); }
  void SetValueNamer(ValueNamer namer) { valueNamer_ = std::move(namer); }
  void SetCallNamer(CallNamer namer) { callNamer_ = std::move(namer); }

  // `counting` false: objects are still learned, nothing is added (before the window opens).
  void Add(bool sent, std::span<const std::uint8_t> payload, bool counting);

  const std::map<std::string, TallyRow>& Rows(bool sent) const { return sent ? sentRows_ : receivedRows_; }
  std::uint64_t Total(bool sent) const;
  std::uint64_t Malformed() const { return malformed_; }

 private:
  void AddMessage(bool sent, std::uint8_t type, std::span<const std::uint8_t> body, std::size_t framed, bool counting);
  void SplitValues(std::uint32_t object, std::uint32_t component, std::span<const std::uint8_t> values,
                   const std::string& prefix, bool counting);
  std::string ObjectName(std::uint32_t object) const;

  ComponentLookup lookup_;
  TemplateNamer namer_;
  ValueNamer valueNamer_;
  CallNamer callNamer_;
  std::map<std::uint32_t, std::uint32_t> objectTemplates_;  // from the spawns seen
  std::map<std::string, std::vector<std::uint8_t>> lastValues_;
  std::map<std::string, TallyRow> sentRows_;
  std::map<std::string, TallyRow> receivedRows_;
  std::uint64_t malformed_ = 0;
};

}  // namespace bench
