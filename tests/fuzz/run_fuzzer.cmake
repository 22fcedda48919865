# SPDX-License-Identifier: MIT
# Seeds: pictures of ours (with MAKE_FIXTURE: a few valid ones with different
# cycle starts, loop modes and trailing bytes; with SEEDS: that folder) and
# the external corpus; then a fixed run time.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/found ${WORK_DIR}/seeds)
if(MAKE_FIXTURE)
  foreach(seed "0;0;0" "1;1;0" "200;0;1000" "254;3;17" "255;0;0")
    list(GET seed 0 cycle_start)
    list(GET seed 1 loop_mode)
    list(GET seed 2 trailing)
    execute_process(COMMAND ${MAKE_FIXTURE} ${WORK_DIR}/seeds/p${cycle_start}.bmp
                            ${cycle_start} ${loop_mode} ${trailing} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()
set(seed_dirs ${WORK_DIR}/seeds ${SEEDS})
foreach(part b g q x)
  if(IS_DIRECTORY ${CORPUS}/${part})
    list(APPEND seed_dirs ${CORPUS}/${part})
  endif()
endforeach()
execute_process(
  COMMAND ${FUZZER} -max_total_time=20 -seed=1 -max_len=131072 -print_final_stats=1
          ${WORK_DIR}/found ${seed_dirs}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NAME} found a fault (see above; the input is in the working directory)")
endif()
