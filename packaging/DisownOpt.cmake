# Run by CPack after it has written the package: takes /opt itself out of each package.
foreach(_deb IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND bash ${CPACK_KESAN_DISOWN_OPT} ${_deb}
                  RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "disown-opt.sh failed on ${_deb}")
  endif()
endforeach()
