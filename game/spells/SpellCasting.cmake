# The cast path of the spell area: the caster, its executors, the local projectile and the
# small rules they share with the authority. Included by this folder's CMakeLists.txt.
target_sources(orvelle_game_spells PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AreaSpellExecutor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompetitiveSpellExecutor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExpansionSpellExecutor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/M25SpellRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/M26SpellRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MovementSpellExecutor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MovementSpellExecutorBlink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlanarAim.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Projectile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectileSpellExecutor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectileTemplate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpellCaster.cpp)
# Projectiles fly and executors query through the physics layer.
target_link_libraries(orvelle_game_spells PUBLIC orvelle_engine_physics)
