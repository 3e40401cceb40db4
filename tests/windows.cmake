# The Windows build's tests. Cross-built, they run under Wine through
# windows/wine-run.sh, which CTest puts in front of each program; the Wine
# prefix lives in the build tree.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    # The DLLs a program needs: Qt's, and the compiler's own runtime.
    set(ht_dll_dirs ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        get_filename_component(dir "${path}" DIRECTORY)
        get_filename_component(dir "${dir}" REALPATH)
        list(APPEND ht_dll_dirs ${dir})
    endforeach()
    list(REMOVE_DUPLICATES ht_dll_dirs)
    set(HT_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine-run.sh ${HT_WINE_PREFIX} ${ht_dll_dirs} --)
endif()

