# What ht7250 publish needs beside Qt: libmosquitto, OpenSSL and
# cpp-httplib, which packaging/windows/build-publish-deps.sh builds into a
# prefix and prints it.
set(HT_WINDOWS_DEPS "" CACHE PATH "the prefix packaging/windows/build-publish-deps.sh prints")
if(NOT HT_WINDOWS_DEPS)
    message(FATAL_ERROR "give -DHT_WINDOWS_DEPS=<the prefix packaging/windows/build-publish-deps.sh prints>")
endif()

# Where the DLLs of a Windows program of this build come from: Qt's, the
# compiler's own runtime (libstdc++, libgcc, winpthreads) and publish's
# libraries. The Wine runs of the tests take them from here, and the
# package takes what the tool imports.
set(HT_WINDOWS_DLL_DIRS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS} ${HT_WINDOWS_DEPS}/bin)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(dir "${path}" DIRECTORY)
    get_filename_component(dir "${dir}" REALPATH)
    list(APPEND HT_WINDOWS_DLL_DIRS ${dir})
endforeach()
list(REMOVE_DUPLICATES HT_WINDOWS_DLL_DIRS)

# ht_version_resource(<target> <description> [ICON <file.ico>]): the version
# resource Explorer shows in the program's properties, from the project's
# version and LICENSE's copyright holder, and the icon if given.
function(ht_version_resource target description)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "ICON" "")
    set(rc_name ${target})
    set(rc_description ${description})
    set(rc_icon)
    if(arg_ICON)
        set(rc_icon "IDI_ICON1 ICON \"${arg_ICON}\"")
    endif()
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    if(arg_ICON)
        set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${arg_ICON})
    endif()
endfunction()
