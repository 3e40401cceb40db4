# The main window's form, with the fonts the system has (see FONTS).
ht_add_test(tst_layout SOURCES tst_layout.cpp LIBS ht_form FONTS)

# Captions must still fit when the desktop scales the window by 150 % and 200 %.
foreach(scale 1.5 2)
    add_test(NAME tst_layout_scale_${scale}
             COMMAND ${HT_FONTS_RUN} $<TARGET_FILE:tst_layout> captionsFitWidth textsFitHeight)
    set_tests_properties(tst_layout_scale_${scale} PROPERTIES TIMEOUT 60
        ENVIRONMENT "QT_QPA_PLATFORM=${HT_FONTS_PLATFORM};QT_SCALE_FACTOR=${scale}")
endforeach()
