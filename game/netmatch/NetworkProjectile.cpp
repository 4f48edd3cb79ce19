#include "game/netmatch/NetworkProjectile.h"

namespace game {

void NetworkProjectile::DestroyAllActiveNetworked() {}

}  // namespace game
