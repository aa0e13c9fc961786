# Every build a user makes (plain make, make install, the package) is hardened as Debian's
# packages are: optimised, stack protector, fortified library calls, stack clash and control
# flow protection, a position-independent executable and relocations read-only from the start.
# Flags given from outside (CXXFLAGS, the package build's dpkg-buildflags) come first and win
# where they say the same thing differently.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
# Not every target has these (-fcf-protection is for x86 only).
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "TALVERON_HAS${flag}" result)
  check_cxx_compiler_flag(${flag} ${result})
  if(${result})
    add_compile_options(${flag})
  endif()
endforeach()
check_linker_flag(CXX "-Wl,-z,relro,-z,now" TALVERON_HAS_RELRO_NOW)
if(TALVERON_HAS_RELRO_NOW)
  add_link_options("-Wl,-z,relro,-z,now")
endif()

# Optimisation: what the build type and the flags from outside say; a build type that says
# nothing (None, as the package build uses, with no -O of its own) gets -O2. Debug does not
# optimise, on purpose.
string(TOUPPER "${CMAKE_BUILD_TYPE}" talveron_build_type)
set(talveron_flags " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${talveron_build_type}} ")
if(talveron_flags MATCHES " -O")
  set(talveron_optimised TRUE)
  if(talveron_flags MATCHES ".* -O([^ ]*) ")
    if(CMAKE_MATCH_1 STREQUAL "0")
      set(talveron_optimised FALSE)
    endif()
  endif()
elseif(talveron_build_type STREQUAL "DEBUG")
  set(talveron_optimised FALSE)
else()
  add_compile_options(-O2)
  set(talveron_optimised TRUE)
endif()

# Fortified calls need optimisation (without it the C library warns and checks nothing), and
# the sanitizers check those calls themselves: the fortified forms would hide them. A level the
# flags from outside already set is kept.
if(talveron_optimised AND NOT TALVERON_SANITIZE AND NOT TALVERON_FUZZ
   AND NOT talveron_flags MATCHES "-fsanitize|_FORTIFY_SOURCE")
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()
