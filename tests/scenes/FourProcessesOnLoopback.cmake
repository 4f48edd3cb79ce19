# A headless host that starts at four participants and three headless autoplay clients of it on
# 127.0.0.1 (a port picked at random). Every process must connect and exit 0, each client must
# see the four seats taken, and the host must ask for the start with all four registered.
# With -DFULL_MATCH=ON nobody is stopped by a frame count: the match is played to its end and
# every process must log the match winner and leave on its own (five seconds after match over).
string(RANDOM LENGTH 4 ALPHABET 0123456789 suffix)
math(EXPR port "30000 + ${suffix}")
if(FULL_MATCH)
  set(host_frames "")
  set(client_frames "")
  set(limit 1400)
else()
  set(host_frames "--frames 720")
  set(client_frames "--frames 540")
  set(limit 50)
endif()
set(logs "")
foreach(n 1 2 3)
  list(APPEND logs "${WORK_DIR}/net4-client${n}-${port}.log")
endforeach()
set(host_log "${WORK_DIR}/net4-host-${port}.log")
string(TIMESTAMP started "%s")
# One execute_process call starts its commands together; the clients wait a moment so the host
# is bound. Each writes its log (the engine logs to the error stream) to its own file.
execute_process(
  COMMAND sh -c "exec \"$0\" --headless --net-host ${port} --net-start-at 4 ${host_frames} 2>\"$1\"" ${PROGRAM} ${host_log}
  COMMAND sh -c "sleep 1; exec \"$0\" --headless --net-connect 127.0.0.1:${port} --autoplay ${client_frames} 2>\"$1\"" ${PROGRAM} ${WORK_DIR}/net4-client1-${port}.log
  COMMAND sh -c "sleep 1; exec \"$0\" --headless --net-connect 127.0.0.1:${port} --autoplay ${client_frames} 2>\"$1\"" ${PROGRAM} ${WORK_DIR}/net4-client2-${port}.log
  COMMAND sh -c "sleep 1; exec \"$0\" --headless --net-connect 127.0.0.1:${port} --autoplay ${client_frames} 2>\"$1\"" ${PROGRAM} ${WORK_DIR}/net4-client3-${port}.log
  RESULT_VARIABLES codes
  OUTPUT_QUIET
  TIMEOUT ${limit})
string(TIMESTAMP ended "%s")
math(EXPR wall "${ended} - ${started}")
message(STATUS "four processes on port ${port}: ${wall} s wall time, exit codes ${codes}")
file(READ ${host_log} host)
set(all "host:\n${host}")
foreach(log IN LISTS logs)
  file(READ ${log} text)
  string(APPEND all "\n${log}:\n${text}")
endforeach()
foreach(code IN LISTS codes)
  if(NOT code STREQUAL "0")
    message(FATAL_ERROR "exit codes ${codes}\n${all}")
  endif()
endforeach()
string(FIND "${host}" "[NetworkMatch] Status: Hosting" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the host never hosted\n${all}")
endif()
string(FIND "${host}" "[NetworkMatch] Starting the match: 4 participants registered." at)
if(at EQUAL -1)
  message(FATAL_ERROR "the host never asked for the start with four participants\n${all}")
endif()
foreach(log IN LISTS logs)
  file(READ ${log} text)
  foreach(expected "[NetworkMatch] Status: Connected" "[NetworkMatch] CONNECTED PLAYERS: 4 / 4")
    string(FIND "${text}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${log} never logged \"${expected}\"\n${all}")
    endif()
  endforeach()
endforeach()
if(FULL_MATCH)
  list(APPEND logs ${host_log})
  foreach(log IN LISTS logs)
    file(READ ${log} text)
    string(FIND "${text}" "[NetworkMatch] MATCH WINNER: " at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${log} never logged the match winner\n${all}")
    endif()
  endforeach()
endif()
