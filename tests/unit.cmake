# Pure framing and serial pieces.
ht_add_test(tst_framing SOURCES tst_framing.cpp LIBS ht_modbus)
ht_add_test(tst_number SOURCES tst_number.cpp LIBS ht_modbus)
ht_add_test(tst_reply SOURCES tst_reply.cpp LIBS ht_modbus)
ht_add_test(tst_serial_pure SOURCES tst_serial_pure.cpp LIBS ht_serial_pure)
