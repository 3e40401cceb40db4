# Where the DLLs of a Windows program of this build come from: Qt's, and the
# compiler's own runtime (libstdc++, libgcc, winpthreads). The Wine runs of
# the tests take them from here, and the package takes what the tool imports.
set(HT_WINDOWS_DLL_DIRS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(dir "${path}" DIRECTORY)
    get_filename_component(dir "${dir}" REALPATH)
    list(APPEND HT_WINDOWS_DLL_DIRS ${dir})
endforeach()
list(REMOVE_DUPLICATES HT_WINDOWS_DLL_DIRS)
