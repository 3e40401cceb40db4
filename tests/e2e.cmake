# The real window and serial layer against ht7250-sim over a pty.
ht_add_test(tst_e2e_read SOURCES tst_e2e_read.cpp LIBS ht_real_window LABELS e2e)
add_dependencies(tst_e2e_read ht7250-sim)
