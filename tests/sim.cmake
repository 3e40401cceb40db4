# The simulated sensor, its test helpers and its tests.
add_library(ht_testsupport STATIC
    support/pty_client.cpp
    support/sensor_conversations.cpp
    support/sim_process.cpp
)
target_include_directories(ht_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(ht_testsupport PUBLIC Qt6::Core Qt6::Test)

ht_add_test(tst_sim_sensor SOURCES tst_sim_sensor.cpp LIBS ht_sim ht_testsupport LABELS sim unit)

ht_add_test(tst_sim SOURCES tst_sim.cpp LIBS ht_testsupport LABELS sim TIMEOUT 180)
add_dependencies(tst_sim ht7250-sim)

ht_add_test(tst_sim_peers SOURCES tst_sim_peers.cpp LIBS ht_testsupport LABELS sim peers)
add_dependencies(tst_sim_peers ht7250-sim)
target_compile_definitions(tst_sim_peers PRIVATE
    HT_PYMODBUS_MASTER="${CMAKE_CURRENT_SOURCE_DIR}/peers/pymodbus_master.py")
