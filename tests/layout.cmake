# The main window's form, with the fonts the system has (see FONTS).
ht_add_test(tst_layout SOURCES tst_layout.cpp LIBS ht_window FONTS)

# Captions must still fit, and the fields' texts sit in their middle, when
# the desktop scales the window by 150 % and 200 %.
foreach(scale 1.5 2)
    add_test(NAME tst_layout_scale_${scale}
             COMMAND ${HT_FONTS_RUN} $<TARGET_FILE:tst_layout> captionsFitWidth textsFitHeight fieldTextsCentred)
    set_tests_properties(tst_layout_scale_${scale} PROPERTIES TIMEOUT 60
        ENVIRONMENT "QT_QPA_PLATFORM=${HT_FONTS_PLATFORM};QT_SCALE_FACTOR=${scale}")
endforeach()

# Where the window opens, on a 1280 x 800 screen at 100, 150 and 200 %.
ht_add_test(tst_placement SOURCES tst_placement.cpp LIBS ht_window_fixture)
foreach(scale 1 1.5 2)
    set(name tst_placement_scale_${scale})
    add_test(NAME ${name} COMMAND tst_placement toolWindowOnTheScreen)
    set_tests_properties(${name} PROPERTIES TIMEOUT 60 ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/screen_1280x800.json;QT_SCALE_FACTOR=${scale}")
endforeach()
