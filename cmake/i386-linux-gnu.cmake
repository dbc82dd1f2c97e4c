# Builds Tumblewick for 32-bit x86 with the machine's own GCC (-m32, from
# g++-multilib) against Debian's i386 packages (dpkg --add-architecture i386).
#
#   cmake -S . -B build-i386 --toolchain cmake/i386-linux-gnu.cmake
#
# Whether 32-bit programs run here is found out by compiling and running a
# tiny -m32 program: where they do, tests and build tools run directly; where
# they do not (a kernel without 32-bit support answers "Exec format error"),
# CMAKE_CROSSCOMPILING_EMULATOR is set to qemu-i386, which ctest puts before
# every test program and the build puts before every tool it runs. Pass
# -DCMAKE_CROSSCOMPILING_EMULATOR=... to choose yourself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

# Float arithmetic in SSE2 registers, rounded to its type at every step as on
# x86-64, so both builds compute the same vertices, colours and sounds. (The
# x87 unit, GCC's default for -m32, keeps intermediates at 80 bits and rounds
# differently now and then.) Every x86 processor since about 2003 has SSE2.
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT -m32)
endforeach()

# pkg-config sees only the i386 .pc files (and the architecture-free ones).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The probe runs once per build folder; try_compile's inner projects need
# only the flags above.
if(NOT CMAKE_IN_TRY_COMPILE AND NOT DEFINED CACHE{CMAKE_CROSSCOMPILING_EMULATOR})
  set(probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/i386-probe)
  file(WRITE ${probe_dir}/probe.c "int main(void) { return sizeof(void*) == 4 ? 0 : 1; }\n")
  set(probe_cc cc)
  if(DEFINED ENV{CC})
    set(probe_cc $ENV{CC})
  endif()
  execute_process(COMMAND ${probe_cc} -m32 ${probe_dir}/probe.c -o ${probe_dir}/probe
    RESULT_VARIABLE probe_built OUTPUT_QUIET ERROR_QUIET)
  if(NOT probe_built EQUAL 0)
    message(FATAL_ERROR "${probe_cc} -m32 cannot build a program: install g++-multilib "
      "(scripts/install-deps.sh test)")
  endif()
  execute_process(COMMAND ${probe_dir}/probe RESULT_VARIABLE probe_ran OUTPUT_QUIET ERROR_QUIET)
  if(probe_ran EQUAL 0)
    set(emulator "")
    message(STATUS "32-bit x86 programs run natively here")
  else()
    find_program(TW_QEMU_I386 qemu-i386 REQUIRED)
    set(emulator ${TW_QEMU_I386})
    message(STATUS "32-bit x86 programs do not run here (${probe_ran}): running them through ${emulator}")
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR "${emulator}" CACHE STRING
    "Runs the 32-bit test programs and build tools (empty: they run natively)")
endif()
