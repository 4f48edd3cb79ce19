#pragma once
// What kind of build this is. Development builds (every build but one configured with
// ORVELLE_SHIPPING) write diagnostics such as the network configuration line.
namespace engine {

constexpr bool IsDevelopmentBuild() {
#ifdef ORVELLE_SHIPPING
  return false;
#else
  return true;
#endif
}

}  // namespace engine
