# The tool on a desktop: keyboard and screen-reader use, its colours on a
# dark theme, its two languages, the install tree and package, the
# serial-permission advice.
ht_add_test(tst_accessibility SOURCES tst_accessibility.cpp LIBS ht_window_fixture)
ht_add_test(tst_theme SOURCES tst_theme.cpp LIBS ht_window_fixture)
# Chinese unless English is chosen; in English, every text and message.
ht_add_test(tst_language SOURCES tst_language.cpp LIBS ht_window_fixture)
if(WIN32) # the Linux install tree, the Debian package and the dialout group
    return()
endif()

add_test(NAME tst_install COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tst_install.sh ${CMAKE_BINARY_DIR})
add_test(NAME tst_package COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tst_install.sh ${CMAKE_BINARY_DIR} deb)
add_test(NAME tst_dialout COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tst_dialout.sh
         ${PROJECT_SOURCE_DIR}/scripts/check-dialout.sh)
set_tests_properties(tst_install tst_package tst_dialout PROPERTIES TIMEOUT 120 LABELS desktop)
# The program itself on a virtual display, started each way a user starts it.
add_test(NAME tst_tool_language COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tst_tool_language.sh
         $<TARGET_FILE:ht7250-tool> ${PROJECT_SOURCE_DIR}/packaging/ht7250-tool.desktop)
set_tests_properties(tst_tool_language PROPERTIES TIMEOUT 120 LABELS desktop)
