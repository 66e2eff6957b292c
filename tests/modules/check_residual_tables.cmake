# Regenerates the oscillator's residual tables and compares them byte for byte with the checked-in file, so
# that a change to the generator or to the tables alone cannot go unnoticed.
# Arguments: GENERATOR (velto_osc_residuals), EXPECTED (the checked-in file), OUTPUT (a scratch file),
# CPU_SECONDS (the processor time after which the generator is taken for hung and ended).
# The guard counts processor time, not time on the clock: on a busy machine the fit waits for its turn
# for as long as the machine makes it wait, but the work it does stays the same.
execute_process(COMMAND sh -c "ulimit -t ${CPU_SECONDS} && exec \"$0\"" ${GENERATOR}
                OUTPUT_FILE ${OUTPUT} ERROR_VARIABLE report RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "velto_osc_residuals failed (${result}; ended after ${CPU_SECONDS} s of processor "
                        "time if it ran that long):\n${report}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${EXPECTED} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${EXPECTED} differs from what velto_osc_residuals writes now (${OUTPUT}); "
                        "regenerate it or find the change that moved the tables")
endif()
