# cmake -P script: install BUILD_DIR into WORK_DIR/prefix and solve PROBLEM
# with the package from there, the build tree out of every search path.
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed (${result})")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH PYTHONPATH=${prefix}/${PACKAGE_DIR}
    ${PYTHON} -c "import dorvqp, sys; r = dorvqp.solve(*dorvqp.read(sys.argv[1])); print(dorvqp.__file__, r.status); sys.exit(r.status != 'optimal' or not dorvqp.__file__.startswith(sys.argv[2]))"
    ${PROBLEM} ${prefix}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed package failed (${result})")
endif()
