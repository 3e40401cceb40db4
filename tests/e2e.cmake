# The real window and serial layer against ht7250-sim over a pty.
ht_add_test(tst_e2e_read SOURCES tst_e2e_read.cpp LIBS ht_real_window LABELS e2e)
add_dependencies(tst_e2e_read ht7250-sim)

foreach(t tst_e2e_polling tst_e2e_service tst_e2e_faults tst_e2e_shown tst_e2e_line_rate)
    ht_add_test(${t} SOURCES ${t}.cpp LIBS ht_real_window LABELS e2e)
    add_dependencies(${t} ht7250-sim)
endforeach()

ht_add_test(tst_e2e_peers SOURCES tst_e2e_peers.cpp LIBS ht_real_window LABELS e2e peers)
add_dependencies(tst_e2e_peers ht7250-sim)
target_compile_definitions(tst_e2e_peers PRIVATE
    HT_PYMODBUS_SLAVE="${CMAKE_CURRENT_SOURCE_DIR}/peers/pymodbus_slave.py")

# One holder for one device: the window, the companion and the window's
# program against ht7250-sim through two names.
ht_add_test(tst_device_lock SOURCES tst_device_lock.cpp cli_run.h LIBS ht_real_window LABELS e2e)
add_dependencies(tst_device_lock ht7250 ht7250-tool ht7250-sim)
target_compile_definitions(tst_device_lock PRIVATE HT_CLI="$<TARGET_FILE:ht7250>" HT_TOOL="$<TARGET_FILE:ht7250-tool>")
