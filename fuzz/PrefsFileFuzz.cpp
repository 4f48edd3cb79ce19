// The preferences file's contents. Text that loads must save to text that loads to the same
// preferences, and the saved form is stable.
#include <cmath>

#include "engine/core/Prefs.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto prefs = engine::Prefs::FromText(fuzz::AsText(data, size));
  if (!prefs) return 0;
  const std::string saved = prefs->ToText();
  const auto reloaded = engine::Prefs::FromText(saved);
  fuzz::Check(reloaded.has_value(), "saved preferences load again");
  fuzz::Check(reloaded->Count() == prefs->Count(), "no key lost or gained by a save", saved);
  fuzz::Check(reloaded->ToText() == saved, "the saved form is stable", saved);
  return 0;
}
