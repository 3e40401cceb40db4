# The calibration record and its certificate. On Windows: check and
# certificate under Wine through COM1, the PDF read back on this machine
# (a Windows program cannot start poppler's tools there).
if(WIN32)
    if(HT_HOST_SIM AND CMAKE_CROSSCOMPILING_EMULATOR)
        add_test(NAME tst_win_calibration COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win_calibration.sh ${HT_HOST_SIM}
                 ${CMAKE_BINARY_DIR}/wine-prefix-calibration -- ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:ht7250>)
        set_tests_properties(tst_win_calibration PROPERTIES LABELS "windows;cli" TIMEOUT 300)
    else()
        message(STATUS "tst_win_calibration is not run: it needs HT_HOST_SIM and Wine")
    endif()
    return()
endif()

# The certificate read back with poppler-utils.
ht_add_test(tst_certificate SOURCES tst_certificate.cpp cli_run.h needs.h LIBS ht_companion LABELS cli)
add_dependencies(tst_certificate ht7250)
target_compile_definitions(tst_certificate PRIVATE HT_CLI="$<TARGET_FILE:ht7250>" HT_VERSION="${PROJECT_VERSION}")

# check and calibrate --record against ht7250-sim, and the certificate of
# the record they build.
ht_add_test(tst_check SOURCES tst_check.cpp cli_record.h cli_run.h needs.h LIBS ht_testsupport LABELS cli e2e TIMEOUT 240)
add_dependencies(tst_check ht7250 ht7250-sim)
target_compile_definitions(tst_check PRIVATE HT_CLI="$<TARGET_FILE:ht7250>")
