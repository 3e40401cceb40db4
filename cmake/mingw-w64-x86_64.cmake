# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (package
# g++-mingw-w64-x86-64-posix). The posix thread model, because Qt and the
# standard library's threads need it; the win32 model lacks std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(HT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${HT_MINGW_TRIPLE}-windres)

# Headers and libraries come from the Windows side only; programs that run
# during the build (moc, uic, rcc, host generators) from the Linux side.
set(CMAKE_FIND_ROOT_PATH /usr/${HT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages both ways: the Windows Qt sits in a prefix of its own
# (CMAKE_PREFIX_PATH), its build tools on the host (QT_HOST_PATH).
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
