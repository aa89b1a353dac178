# Cross build of the 32-bit x86 program on an x86-64 Debian machine, from
# Debian's multiarch i386 packages (scripts/install-deps.sh installs them):
#   cmake -S . -B build/i386 -G Ninja --toolchain cmake/i686-linux-gnu.cmake
# The i386 binaries, tests included, run on the x86-64 machine itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

# pkg-config reads the i386 package files only.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Qt's build tools (moc, uic) are host programs: the x86-64 ones are used.
set(QT_HOST_PATH /usr)

