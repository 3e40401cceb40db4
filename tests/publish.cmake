# ht7250 publish: its pieces apart from the line, then the program against
# ht7250-sim, a real mosquitto and a real Prometheus.
ht_add_test(tst_publish SOURCES tst_publish.cpp LIBS ht_publish LABELS unit)
if(WIN32)
    # ht7250.exe publish under Wine through COM1 to the host's ht7250-sim,
    # with the host's mosquitto, curl and promtool (windows/publish_harness.sh).
    if(HT_HOST_SIM AND CMAKE_CROSSCOMPILING_EMULATOR)
        add_test(NAME tst_win_publish COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/publish_harness.sh
                 ${HT_HOST_SIM} $<TARGET_FILE:ht7250> ${CMAKE_BINARY_DIR}/wine-prefix-publish --
                 ${CMAKE_CROSSCOMPILING_EMULATOR})
        set_tests_properties(tst_win_publish PROPERTIES LABELS "windows;cli" TIMEOUT 300)
    endif()
    return() # the simulator's ptys are Linux's
endif()
find_package(Qt6 6.4 REQUIRED COMPONENTS Network)
foreach(t tst_publish_mqtt tst_publish_line)
    ht_add_test(${t} SOURCES ${t}.cpp publish_run.h cli_run.h LIBS ht_testsupport Qt6::Network LABELS cli e2e TIMEOUT 300)
    add_dependencies(${t} ht7250 ht7250-sim)
    target_compile_definitions(${t} PRIVATE HT_CLI="$<TARGET_FILE:ht7250>")
endforeach()
