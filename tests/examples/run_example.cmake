# cmake -P script: runs PROGRAM with ARGS (a ;-list) and fails unless it
# exits 0 and its standard output matches EXPECT.
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${result}")
endif()
if(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "${PROGRAM}: no line matching '${EXPECT}'")
endif()
