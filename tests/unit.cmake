# Pure framing and serial pieces.
ht_add_test(tst_framing SOURCES tst_framing.cpp LIBS ht_modbus)
ht_add_test(tst_number SOURCES tst_number.cpp LIBS ht_input)
ht_add_test(tst_reply SOURCES tst_reply.cpp LIBS ht_modbus ht_input)
ht_add_test(tst_awaited_reply SOURCES tst_awaited_reply.cpp LIBS ht_modbus)
ht_add_test(tst_serial_pure SOURCES tst_serial_pure.cpp LIBS ht_serial_pure)
ht_add_test(tst_calibration SOURCES tst_calibration.cpp LIBS ht_calibration)
ht_add_test(tst_uncertainty SOURCES tst_uncertainty.cpp LIBS ht_calibration)
ht_add_test(tst_lab_profile SOURCES tst_lab_profile.cpp LIBS ht_companion)
ht_add_test(tst_calibration_record SOURCES tst_calibration_record.cpp LIBS ht_companion)
# The loader of subcommand libraries, on two probe libraries of its own.
foreach(probe probe probe-no-entry)
    add_library(ht7250-${probe} MODULE command_probe.cpp)
    target_include_directories(ht7250-${probe} PRIVATE ${PROJECT_SOURCE_DIR}/cli)
    target_link_libraries(ht7250-${probe} PRIVATE Qt6::Core)
    set_target_properties(ht7250-${probe} PROPERTIES PREFIX "")
endforeach()
target_compile_definitions(ht7250-probe-no-entry PRIVATE PROBE_NO_ENTRY)
ht_add_test(tst_command_library SOURCES tst_command_library.cpp LIBS ht_companion)
add_dependencies(tst_command_library ht7250-probe ht7250-probe-no-entry)
target_compile_definitions(tst_command_library PRIVATE HT_PROBE="$<TARGET_FILE:ht7250-probe>"
    HT_PROBE_NO_ENTRY="$<TARGET_FILE:ht7250-probe-no-entry>")
# The window on a scripted port.
add_library(ht_window_fixture INTERFACE)
target_include_directories(ht_window_fixture INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
target_sources(ht_window_fixture INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/window_fixture.h
    ${CMAKE_CURRENT_SOURCE_DIR}/fake_serial_control.h ${CMAKE_CURRENT_SOURCE_DIR}/form_controls.h)
target_link_libraries(ht_window_fixture INTERFACE ht_window Qt6::Test)
ht_add_test(tst_single_read SOURCES tst_single_read.cpp LIBS ht_window_fixture)
ht_add_test(tst_receive SOURCES tst_receive.cpp LIBS ht_window_fixture)
ht_add_test(tst_typed_entry SOURCES tst_typed_entry.cpp LIBS ht_window_fixture)
ht_add_test(tst_port_handling SOURCES tst_port_handling.cpp LIBS ht_window_fixture)
if(WIN32) # the serial control on QSerialPort and the simulator's ptys are Linux's
    return()
endif()
ht_add_test(tst_qt_serial SOURCES tst_qt_serial.cpp pty_pair.h LIBS ht_serial)
ht_add_test(tst_port SOURCES tst_port.cpp pty_pair.h LIBS ht_companion)

# The real window on the real serial layer, for tests against ht7250-sim.
add_library(ht_real_window INTERFACE)
target_sources(ht_real_window INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/real_window.h)
target_link_libraries(ht_real_window INTERFACE ht_window_fixture ht_testsupport)
# The window's receive side alone.
ht_add_test(tst_reply_wait SOURCES tst_reply_wait.cpp LIBS ht_window)
# The window's texts: every one through tr(), all in the English translation,
# and the review table in docs/ the same. lupdate runs on the build machine.
if(NOT WIN32)
    ht_add_test(tst_translation SOURCES tst_translation.cpp LIBS Qt6::Core)
    target_compile_definitions(tst_translation PRIVATE HT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        HT_LUPDATE="$<TARGET_FILE:Qt6::lupdate>")
endif()
