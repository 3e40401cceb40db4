# The main window's form, with the fonts the system has (see FONTS).
ht_add_test(tst_layout SOURCES tst_layout.cpp LIBS ht_window FONTS)

# Captions must still fit, and the fields' texts sit in their middle, when
# the desktop scales the window by 150 % and 200 %; and in English, whose
# captions the same tests measure at all three scales.
foreach(lang zh en)
    set(suffix "")
    set(at_100 "")
    if(lang STREQUAL "en")
        set(suffix "_en")
        set(at_100 1)
    endif()
    foreach(scale ${at_100} 1.5 2)
        set(name tst_layout${suffix})
        set(slots "")
        if(NOT scale EQUAL 1)
            set(name ${name}_scale_${scale})
            set(slots captionsFitWidth textsFitHeight fieldTextsCentred)
        endif()
        add_test(NAME ${name} COMMAND ${HT_FONTS_RUN} $<TARGET_FILE:tst_layout> ${slots})
        set_tests_properties(${name} PROPERTIES TIMEOUT 60
            ENVIRONMENT "QT_QPA_PLATFORM=${HT_FONTS_PLATFORM};QT_SCALE_FACTOR=${scale};HT7250_LANG=${lang}")
    endforeach()
endforeach()

# Where the window opens, on a 1280 x 800 screen at 100, 150 and 200 %.
ht_add_test(tst_placement SOURCES tst_placement.cpp LIBS ht_window_fixture)
foreach(scale 1 1.5 2)
    set(name tst_placement_scale_${scale})
    add_test(NAME ${name} COMMAND tst_placement toolWindowOnTheScreen)
    set_tests_properties(${name} PROPERTIES TIMEOUT 60 ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/screen_1280x800.json;QT_SCALE_FACTOR=${scale}")
endforeach()
