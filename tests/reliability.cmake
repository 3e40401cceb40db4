# Hostile input on a scripted port; line-fault drills and the soak on the
# real serial layer against ht7250-sim.
ht_add_test(tst_hostile_input SOURCES tst_hostile_input.cpp LIBS ht_window_fixture)
if(WIN32) # the drills and the soak run the simulator on ptys
    return()
endif()

foreach(drill tst_drill_vanish tst_drill_line)
    ht_add_test(${drill} SOURCES ${drill}.cpp tst_drill_watch.h LIBS ht_real_window LABELS drill
                TIMEOUT 300)
    add_dependencies(${drill} ht7250-sim)
    # They time the window's answers: alone, so our own suite does not load the machine.
    set_tests_properties(${drill} PROPERTIES RUN_SERIAL TRUE)
endforeach()

# Long: selected by its label, and left out of the sanitizer pass.
ht_add_test(tst_soak SOURCES tst_soak.cpp tst_drill_watch.h LIBS ht_real_window LABELS soak TIMEOUT 900)
add_dependencies(tst_soak ht7250-sim)
