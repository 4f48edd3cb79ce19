#pragma once
// Links the spawned match hub into the narrow hub reads of the layers below (the phase read of the
// music player, the phase-and-winner read of the wizard animation) that are present in this
// build; each read answers "no hub" again once the hub despawns or goes.
namespace game {

class NetworkMatchHub;

class HubReadRegistrations {
 public:
  static void Link(NetworkMatchHub& hub);
  static void Unlink(NetworkMatchHub& hub);
};

}  // namespace game
