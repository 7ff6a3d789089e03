# 64-bit ARM Linux, the phone's CPU: Debian's cross compilers (crossbuild-essential-arm64) against the :arm64
# development packages installed beside the machine's own (multiarch: headers under /usr/include, libraries
# under /usr/lib/aarch64-linux-gnu). What the build and its tests run goes through qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# -L /: the loader and libraries a program gets are Debian's arm64 ones under / (with the cross toolchain's
# own copies under /usr/aarch64-linux-gnu the two C libraries mix, and a program hangs at its first thread).
# binfmt_misc may not be there, so everything arm64 that a test starts goes through this too.
find_program(CAKE_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CAKE_QEMU_AARCH64} -L /)

# pkg-config reads the arm64 packages' files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
# Libraries and headers of arm64; programs (javac, the JDK's headers' finder) of the build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
