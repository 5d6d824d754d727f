# The libraries Tolvern uses from outside, as targets of the same names on every
# system: tolvern::utf8proc, nlohmann_json::nlohmann_json and CLI11::CLI11. On
# Debian they are its packages. A Windows build takes them from
# TOLVERN_WINDOWS_DEPS, the folder ./build-windows fills from those packages: their
# headers under include/, utf8proc's sources (Debian's source package) under
# utf8proc/, and GoogleTest's sources (libgtest-dev's, which name its targets GTest::) under
# googletest/.
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET GLOBAL libutf8proc)
  add_library(tolvern::utf8proc ALIAS PkgConfig::UTF8PROC)
  return()
endif()

set(TOLVERN_WINDOWS_DEPS "" CACHE PATH "The folder of the Windows build's dependencies (./build-windows fills it)")
if(NOT EXISTS "${TOLVERN_WINDOWS_DEPS}/include/CLI/CLI.hpp")
  message(FATAL_ERROR "TOLVERN_WINDOWS_DEPS must name the folder ./build-windows prepares")
endif()

# Built with the project's flags, but without its warnings as errors: it is not our code.
add_library(tolvern_utf8proc STATIC ${TOLVERN_WINDOWS_DEPS}/utf8proc/utf8proc.c)
target_compile_definitions(tolvern_utf8proc PUBLIC UTF8PROC_STATIC)
target_compile_options(tolvern_utf8proc PRIVATE -w)
target_include_directories(tolvern_utf8proc SYSTEM PUBLIC ${TOLVERN_WINDOWS_DEPS}/utf8proc)
add_library(tolvern::utf8proc ALIAS tolvern_utf8proc)

add_library(tolvern_header_libraries INTERFACE)
target_include_directories(tolvern_header_libraries SYSTEM INTERFACE ${TOLVERN_WINDOWS_DEPS}/include)
add_library(nlohmann_json::nlohmann_json ALIAS tolvern_header_libraries)
add_library(CLI11::CLI11 ALIAS tolvern_header_libraries)

if(TOLVERN_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TOLVERN_WINDOWS_DEPS}/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  target_compile_options(gtest PRIVATE -w)
  target_compile_options(gtest_main PRIVATE -w)
endif()
