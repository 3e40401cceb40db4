# ht7250, the command-line companion, run as a process against ht7250-sim
# through its real serial layer, and against pymodbus as a slave that is
# not ours.
foreach(t tst_cli tst_cli_find)
    ht_add_test(${t} SOURCES ${t}.cpp cli_record.h cli_run.h LIBS ht_testsupport ht_serial LABELS cli e2e)
    add_dependencies(${t} ht7250 ht7250-sim)
    target_compile_definitions(${t} PRIVATE HT_CLI="$<TARGET_FILE:ht7250>" HT_VERSION="${PROJECT_VERSION}")
endforeach()

ht_add_test(tst_cli_calibrate SOURCES tst_cli_calibrate.cpp cli_record.h cli_run.h LIBS ht_testsupport LABELS cli e2e
    TIMEOUT 240)
add_dependencies(tst_cli_calibrate ht7250 ht7250-sim)
target_compile_definitions(tst_cli_calibrate PRIVATE HT_CLI="$<TARGET_FILE:ht7250>")

ht_add_test(tst_cli_peers SOURCES tst_cli_peers.cpp cli_run.h LIBS ht_testsupport LABELS cli peers)
add_dependencies(tst_cli_peers ht7250)
target_compile_definitions(tst_cli_peers PRIVATE HT_CLI="$<TARGET_FILE:ht7250>"
    HT_PYMODBUS_SLAVE="${CMAKE_CURRENT_SOURCE_DIR}/peers/pymodbus_slave.py")

# The manual page says what each command's --help says.
ht_add_test(tst_cli_manual SOURCES tst_cli_manual.cpp cli_run.h LABELS cli)
add_dependencies(tst_cli_manual ht7250)
target_compile_definitions(tst_cli_manual PRIVATE HT_CLI="$<TARGET_FILE:ht7250>"
    HT_MANUAL="${PROJECT_SOURCE_DIR}/packaging/ht7250.1")
