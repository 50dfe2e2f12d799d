# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads),
# tests run under wine:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VX_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Executables carry the compiler's runtime inside, so wine needs no DLLs
# beyond the system's.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest runs the test executables through wine, in the build folder's own
# prefix, without display and quiet but for wine's errors (shown when a test
# fails); scripts/test-windows.sh prepares that prefix and keeps one wine
# server running for the test run.
# Debian's wine64 has no preloader to keep 0x7ffe0000 free for the shared
# user data, and the kernel places the loader's heap anywhere in the 1 GiB
# above it: about one start in 8000 the heap covers that page and the process
# dies before its first line of output (a test "failing" silently, or vxhost
# failing to start). setarch -R turns the randomisation off for wine and
# every process it starts, so the heap always lies far below.
find_program(VX_WINE wine REQUIRED)
find_program(VX_SETARCH setarch REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VX_SETARCH} -R env -u DISPLAY WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix
    WINEDEBUG=-all,err+all "WINEDLLOVERRIDES=mscoree,mshtml=" ${VX_WINE})
