# What the window spends on an exchange and at start-up, offscreen; the
# reply box's lines are counted in the system's fonts (see FONTS).
ht_add_test(tst_window_cost SOURCES tst_window_cost.cpp LIBS ht_window_fixture FONTS)
if(WIN32)
    # Under Wine on a display with no window manager each window takes two
    # seconds to be exposed; with other Wine programs starting beside it,
    # more than the five that qWaitForWindowExposed waits.
    set_tests_properties(tst_window_cost PROPERTIES RUN_SERIAL TRUE)
endif()
