# cmake -P script: install BUILD_DIR into WORK_DIR/prefix, then configure, build
# and run the consumer project against that prefix only, and run the installed
# command-line program on PROBLEM_DIR.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}")
  endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(pc dorvutil dorvqp)
  file(GLOB_RECURSE pc_files ${prefix}/*/${pc}.pc)
  list(LENGTH pc_files pc_count)
  if(NOT pc_count EQUAL 1)
    message(FATAL_ERROR "expected one installed ${pc}.pc, found: ${pc_files}")
  endif()
  get_filename_component(pc_dir ${pc_files} DIRECTORY)
endforeach()
set(ENV{PKG_CONFIG_PATH} ${pc_dir})

run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/consumer_cmake)
run(${WORK_DIR}/build/consumer_pkgconfig)
run(${WORK_DIR}/build/qp_consumer_cmake)
run(${WORK_DIR}/build/qp_consumer_pkgconfig)
# The installed program finds the installed library (no build tree around).
run(${prefix}/bin/dorvqp ${PROBLEM_DIR} -q --solution ${WORK_DIR}/solution.txt)
file(STRINGS ${WORK_DIR}/solution.txt status REGEX "^status ")
if(NOT status STREQUAL "status optimal")
  message(FATAL_ERROR "the installed dorvqp wrote '${status}' for ${PROBLEM_DIR}")
endif()
