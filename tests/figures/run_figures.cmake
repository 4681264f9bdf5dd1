# Runs korvane-cli --figures in the Classic style into a fresh folder, hashes the pixels of the
# pictures it wrote and compares the list with the kept one.
#
#   cmake -DCLI=... -DHASHER=... -DOUT=folder -DEXPECTED=file.txt
#         -DARGS="arg;arg;..." [-DNO_DISPLAY=ON] -P run_figures.cmake
#
# NO_DISPLAY runs the program with no display, no platform and no runtime
# folder in its environment, as on a build server.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/figures)
set(command ${CLI} ${ARGS} --quiet --report ${OUT}/report.txt --figure-style classic --figure-format png
    --figures ${OUT}/figures)
if(NO_DISPLAY)
  set(command ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
              --unset=XDG_RUNTIME_DIR ${command})
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "korvane-cli failed (${rc}): ${err}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "korvane-cli wrote to standard error: ${err}")
endif()
execute_process(COMMAND ${HASHER} ${OUT}/figures RESULT_VARIABLE rc OUTPUT_VARIABLE hashes ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "figure_pixels failed (${rc}): ${err}")
endif()
file(WRITE ${OUT}/pixels.txt "${hashes}")
file(READ ${EXPECTED} expected)
if(NOT hashes STREQUAL expected)
  message(FATAL_ERROR "The figures' pixels differ from ${EXPECTED}:\n"
                      "now:\n${hashes}\nkept:\n${expected}\n"
                      "(the pictures are in ${OUT}/figures)")
endif()
