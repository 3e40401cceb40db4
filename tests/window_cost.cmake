# What the window spends on an exchange and at start-up, offscreen.
ht_add_test(tst_window_cost SOURCES tst_window_cost.cpp LIBS ht_window_fixture)
