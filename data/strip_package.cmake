# Run by CPack once the files of the package are staged: strips every ELF
# file there of its symbols and of the .comment and .note sections, which
# only say which compiler built it. The build tree keeps its debug symbols.
if(NOT CPACK_PINDREL_STRIP)
  message(FATAL_ERROR "no strip program was found when the build was configured")
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES false
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_SYMLINK "${path}")
    continue()
  endif()
  file(READ "${path}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(
      COMMAND "${CPACK_PINDREL_STRIP}" --strip-unneeded
        --remove-section=.comment --remove-section=.note "${path}"
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot strip ${path}")
    endif()
  endif()
endforeach()
