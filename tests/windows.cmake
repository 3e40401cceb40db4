# The Windows build's tests. Cross-built, they run under Wine through
# windows/wine-run.sh, which CTest puts in front of each program; the Wine
# prefix lives in the build tree.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(HT_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine-run.sh ${HT_WINE_PREFIX} ${HT_WINDOWS_DLL_DIRS} --)
endif()

# The Win32 serial control against ht7250-sim, which runs on the host
# (HT_HOST_SIM: its path in a Linux build of this tree), through a harness
# that maps Wine's COM ports to the simulators' ptys.
add_executable(tst_win_serial tst_win_serial.cpp hex_bytes.h)
target_link_libraries(tst_win_serial PRIVATE Qt6::Test ht_serial ht_modbus)
set(HT_HOST_SIM "" CACHE FILEPATH "ht7250-sim built for the host, for the Windows serial test")
if(HT_HOST_SIM AND CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME tst_win_serial COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/win_serial_harness.sh
             ${HT_HOST_SIM} ${CMAKE_BINARY_DIR}/wine-prefix-serial --
             ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:tst_win_serial>)
    set_tests_properties(tst_win_serial PROPERTIES LABELS windows TIMEOUT 300
                         ENVIRONMENT QT_QPA_PLATFORM=offscreen)
else()
    message(STATUS "tst_win_serial is built but not run: it needs HT_HOST_SIM and Wine")
endif()

# The package as a technician gets it: installed silently into a Wine prefix
# of its own, its window driven from the installed folder against ht7250-sim
# behind COM1, by a test program and by clicks on the installed tool itself
# on a virtual display, installed over and uninstalled under the running
# tool and companion, then uninstalled, and installed and uninstalled again
# in Chinese in a folder of its own (windows/installed_harness.sh).
add_executable(tst_win_installed tst_win_installed.cpp)
# What the harness asks of Windows: a command line of the Apps & features
# entry run as Windows runs it, a shortcut's target.
add_executable(win_probe windows/win_probe.cpp)
target_link_libraries(win_probe PRIVATE ole32 uuid)
# Static: it runs in the test's prefix, where no DLL folder is on the path.
target_link_options(win_probe PRIVATE -municode -static)
set_target_properties(win_probe PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
add_dependencies(tst_win_installed win_probe)
target_link_libraries(tst_win_installed PRIVATE Qt6::Test ht_window_fixture)
if(HT_HOST_SIM AND CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME tst_win_installed COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/installed_harness.sh
             ${HT_WINDOWS_SETUP} ${HT_WINDOWS_ZIP} ${HT_HOST_SIM} ${PROJECT_SOURCE_DIR}/window/frmmain.ui
             ${CMAKE_BINARY_DIR}/installed $<TARGET_FILE:win_probe> --
             ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine-run.sh $<TARGET_FILE:tst_win_installed>
             ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}/Qt6Test.dll)
    set_tests_properties(tst_win_installed PROPERTIES LABELS windows TIMEOUT 300
                         FIXTURES_REQUIRED win_package
                         ENVIRONMENT "HT_VERSION=${PROJECT_VERSION};HT_PUBLISHER=${HT_PUBLISHER}")
    # CTest alone then tries the package of this very build.
    add_test(NAME windows_package COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}
             --target ht_windows_package)
    set_tests_properties(windows_package PROPERTIES LABELS windows FIXTURES_SETUP win_package)
else()
    message(STATUS "tst_win_installed is built but not run: it needs HT_HOST_SIM and Wine")
endif()

# ht7250.exe, the companion, through COM1 against ht7250-sim
# (windows/cli_harness.sh). HT7250_CLI may name an installed one instead.
add_executable(tst_win_cli tst_win_cli.cpp cli_run.h)
target_link_libraries(tst_win_cli PRIVATE Qt6::Test)
add_dependencies(tst_win_cli ht7250 win_probe)
if(HT_HOST_SIM AND CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME tst_win_cli COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/cli_harness.sh
             ${HT_HOST_SIM} $<TARGET_FILE:ht7250> $<TARGET_FILE:win_probe> ${CMAKE_BINARY_DIR}/wine-prefix-cli --
             ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:tst_win_cli>)
    set_tests_properties(tst_win_cli PROPERTIES LABELS "windows;cli" TIMEOUT 300)
else()
    message(STATUS "tst_win_cli is built but not run: it needs HT_HOST_SIM and Wine")
endif()

# The package signed with a throwaway certificate, verified by osslsigncode
# (windows/signed_harness.sh); the build's own package, made without one, is
# not signed.
if(CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME tst_win_signed COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/signed_harness.sh
             ${HT_WINDOWS_SETUP} ${CMAKE_BINARY_DIR}/signed ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine-run.sh --
             ${HT_WINDOWS_PACKAGE_COMMAND})
    set_tests_properties(tst_win_signed PROPERTIES LABELS windows TIMEOUT 300 FIXTURES_REQUIRED win_package)
endif()
