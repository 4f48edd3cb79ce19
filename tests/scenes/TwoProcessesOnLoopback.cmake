# Runs a headless host and, beside it, a headless client of it on 127.0.0.1 (a port picked from
# the process id's range), and fails unless the client connected and received the host's
# waiting text through the match hub (its label takes the text as the line is logged).
string(RANDOM LENGTH 4 ALPHABET 0123456789 suffix)
math(EXPR port "20000 + ${suffix}")
set(host_log "${WORK_DIR}/net-host-${port}.log")
set(client_log "${WORK_DIR}/net-client-${port}.log")
# Both run in one execute_process call, which starts its commands together; the client waits a
# moment so the host is bound, then stays about four seconds (240 frames at 60 per second).
execute_process(
  COMMAND ${PROGRAM} --headless --net-host ${port} --frames 480
  COMMAND ${CMAKE_COMMAND} -E env sh -c "sleep 1; exec \"$0\" --headless --net-connect 127.0.0.1:${port} --frames 240 2>\"$1\"" ${PROGRAM} ${client_log}
  RESULTS_VARIABLE codes
  ERROR_FILE ${host_log}
  OUTPUT_QUIET
  TIMEOUT 50)
file(READ ${client_log} client)
file(READ ${host_log} host)
# One code per process: an empty list would pass every check below unseen.
list(LENGTH codes count)
if(NOT count EQUAL 2)
  set(codes "missing (${codes})")
endif()
foreach(code IN LISTS codes)
  if(NOT code STREQUAL "0")
    message(FATAL_ERROR "exit codes ${codes}\nhost:\n${host}\nclient:\n${client}")
  endif()
endforeach()
foreach(expected "[NetworkMatch] Status: Connected" "[NetworkMatch] CONNECTED PLAYERS: 2 / 4")
  string(FIND "${client}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the client never logged \"${expected}\"\nhost:\n${host}\nclient:\n${client}")
  endif()
endforeach()
string(FIND "${host}" "[NetworkMatch] Status: Hosting" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the host never hosted\n${host}")
endif()
