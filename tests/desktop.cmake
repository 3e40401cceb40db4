# The tool on a desktop: keyboard and screen-reader use, the install tree,
# the serial-permission advice.
ht_add_test(tst_accessibility SOURCES tst_accessibility.cpp LIBS ht_window_fixture)
ht_add_test(tst_theme SOURCES tst_theme.cpp LIBS ht_window_fixture)
