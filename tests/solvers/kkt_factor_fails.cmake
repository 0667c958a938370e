# Runs kkt-factor on input it must refuse: a non-zero exit, nothing on
# standard output, and the expected text on standard error.
# -DTOOL=<kkt-factor> -DARGS=<arguments separated by +> -DEXPECT=<regex>
string(REPLACE "+" ";" args "${ARGS}")
execute_process(COMMAND ${TOOL} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "exit code 0 for bad input; stdout: ${out}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "a result was printed: ${out}")
endif()
if(NOT err MATCHES "${EXPECT}")
  message(FATAL_ERROR "stderr '${err}' does not match '${EXPECT}'")
endif()
