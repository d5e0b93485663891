# Cross-builds for 64-bit Windows with Debian's mingw-w64 (GCC 12, POSIX thread model, which
# std::thread, std::mutex and std::condition_variable need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VOXLET_MINGW_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VOXLET_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VOXLET_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VOXLET_MINGW_PREFIX}-windres)

# Headers and libraries come from the mingw sysroot and the folders the build names itself; the
# build machine's own /usr/include and /usr/lib must never be picked up by a find_* call.
set(CMAKE_FIND_ROOT_PATH /usr/${VOXLET_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs of the build run through Wine (the test build replaces this with a script that gives
# them a prefix of their own).
find_program(VOXLET_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${VOXLET_WINE}")

# A COFF object holds at most 32,768 sections unless told otherwise, and one file of coroutines
# over Asio and Beast (let alone a unity batch) has more.
set(CMAKE_C_FLAGS_INIT "-Wa,-mbig-obj")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj")

# One self-contained .exe: the GCC runtime, libstdc++ and winpthreads are linked in, so neither
# Wine nor a Windows machine needs mingw DLLs beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
