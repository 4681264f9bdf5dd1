# Run by CPack on the staged files before it packs them: the programs lose
# their symbols (as CPACK_STRIP_FILES does) and the compiler's .comment and
# .note sections, as Debian's dh_strip does.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_KORVANE_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip ${program} failed")
  endif()
endforeach()
