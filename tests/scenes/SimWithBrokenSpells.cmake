# Runs PROGRAM on a copy of RESOURCES whose Fire Orb file is cut short and fails unless the
# match still finishes and its JSON line reports the built-in spells.
set(broken "${WORK_DIR}/broken-spell-resources")
file(REMOVE_RECURSE "${broken}")
file(COPY "${RESOURCES}/" DESTINATION "${broken}")
file(WRITE "${broken}/Spells/FireOrb.json" "{\"kind\": \"Projectile\", \"spellId\": \"force")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "ORVELLE_RESOURCES_DIR=${broken}"
                        ${PROGRAM} --matches 1 --mode SuddenSkorrun --seed 3 --max-sim-seconds 900
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${broken}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit code ${rc}: ${err}")
endif()
if(NOT out MATCHES "\"finished\":true" OR NOT out MATCHES "\"spellCatalogFallback\":true"
   OR NOT out MATCHES "\"arenaCatalogFallback\":false")
  message(FATAL_ERROR "unexpected report: ${out}")
endif()
