# The window's commands on a scripted port: polling, parameter write, address.
ht_add_test(tst_polling SOURCES tst_polling.cpp LIBS ht_window_fixture)
ht_add_test(tst_parameter_write SOURCES tst_parameter_write.cpp LIBS ht_window_fixture)
ht_add_test(tst_address SOURCES tst_address.cpp LIBS ht_window_fixture)
