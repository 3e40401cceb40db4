# The main window's form, offscreen.
ht_add_test(tst_layout SOURCES tst_layout.cpp LIBS ht_form)
