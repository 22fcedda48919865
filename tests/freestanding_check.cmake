# SPDX-License-Identifier: MIT
# Compiles every core file as the DOS build does, without linking.
# WARNING_FLAGS: the build's warning flags, separated by semicolons.
file(GLOB sources ${SOURCE_DIR}/base/*.cpp ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/picture/*.cpp
                  ${SOURCE_DIR}/display/*.cpp ${SOURCE_DIR}/animation/*.cpp)
file(MAKE_DIRECTORY ${OUTPUT_DIR})
foreach(source ${sources})
  get_filename_component(name ${source} NAME_WE)
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti
            ${WARNING_FLAGS} -DTINTWAVE_FREESTANDING
            -I${SOURCE_DIR} -I${SOURCE_DIR}/platform/dos/include
            -c ${source} -o ${OUTPUT_DIR}/${name}.o
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "core file does not compile freestanding: ${source}")
  endif()
endforeach()
message(STATUS "compiled freestanding: ${sources}")
