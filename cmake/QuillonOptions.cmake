# Warnings, sanitizers, build speed and the helpers that declare a module, its tests and benchmarks.
add_library(quillon_warnings INTERFACE)
target_compile_options(quillon_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(QUILLON_WERROR)
  target_compile_options(quillon_warnings INTERFACE -Werror)
endif()

if(QUILLON_SANITIZE)
  # -O1 builds and runs the instrumented code faster and shows warnings -O0 hides; -g1 keeps the line tables
  # the sanitizers' stack traces need.
  add_compile_options(-O1 -g1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QUILLON_HAVE_LLD)
if(QUILLON_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Heavy third-party headers a target may precompile. Measured with GCC and the sanitizer flags: loading a
# precompiled header costs about 37% of parsing the header and building it about 160%. A target precompiles a
# header when what the sources that include it save is more than the cost of building it and of loading it into
# the sources that do not.
set(QUILLON_PCH_PATTERN "nlohmann/json\\.hpp|fmt/[a-z]+\\.h|spdlog/[a-z/_]+\\.h|gtest/gtest\\.h|gmock/gmock\\.h|sqlite3\\.h|Q[A-Z][A-Za-z]+|lib(av|sw)[a-z]+/[a-z_]+\\.h")
set(QUILLON_PCH_LOAD_COST 37)
set(QUILLON_PCH_BUILD_COST 160)

# quillon_precompile(<target>): precompiles the heavy headers that enough of the target's sources include.
function(quillon_precompile target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(count 0)
  set(headers "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${dir}/${source}")
    endif()
    math(EXPR count "${count} + 1")
    file(STRINGS "${source}" lines REGEX "^#include <(${QUILLON_PCH_PATTERN})>")
    list(REMOVE_DUPLICATES lines)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^#include <([^>]+)>.*" "\\1" header "${line}")
      string(MAKE_C_IDENTIFIER "${header}" key)
      if(NOT DEFINED uses_${key})
        set(uses_${key} 0)
        list(APPEND headers "${header}")
      endif()
      math(EXPR uses_${key} "${uses_${key}} + 1")
    endforeach()
  endforeach()
  set(cxx "")
  set(c "")
  foreach(header IN LISTS headers)
    string(MAKE_C_IDENTIFIER "${header}" key)
    math(EXPR saved "${uses_${key}} * (100 - ${QUILLON_PCH_LOAD_COST})")
    math(EXPR spent "(${count} - ${uses_${key}}) * ${QUILLON_PCH_LOAD_COST} + ${QUILLON_PCH_BUILD_COST}")
    if(saved LESS_EQUAL spent)
      continue()
    endif()
    if(header MATCHES "^lib(av|sw)")
      string(APPEND c "#include <${header}>\n")
    else()
      string(APPEND cxx "#include <${header}>\n")
    endif()
  endforeach()
  if(cxx STREQUAL "" AND c STREQUAL "")
    return()
  endif()
  if(NOT c STREQUAL "")
    string(APPEND cxx "extern \"C\" {\n${c}}\n")
  endif()
  set(pch "${CMAKE_CURRENT_BINARY_DIR}/${target}_precompiled.h")
  file(CONFIGURE OUTPUT "${pch}" CONTENT "#pragma once\n${cxx}")
  target_precompile_headers(${target} PRIVATE "${pch}")
endfunction()

# quillon_sanitizer_test_options(<target> <deps>): what a test executable of the sanitizer build needs.
function(quillon_sanitizer_test_options target deps)
  # Without PIE the loader has no relocations to apply to the sanitizers' data, which halves the time a test
  # executable takes to start and list its tests. Code using Qt keeps PIE (Qt requires position-independent code).
  if(NOT deps MATCHES "quillon_app|Qt6::")
    target_link_options(${target} PRIVATE -no-pie)
  endif()
  # GCC 12 at -O1 with AddressSanitizer warns maybe-uninitialized inside libstdc++ (false positives in <regex>'s
  # std::function moves and in std::stop_source's constructor); the sources that use them go without that warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      file(STRINGS "${source}" uses_quirk REGEX "^#include <regex>|std::stop_source")
      if(uses_quirk)
        set_property(SOURCE "${source}" APPEND PROPERTY COMPILE_OPTIONS -Wno-maybe-uninitialized)
      endif()
    endforeach()
  endif()
endfunction()

# quillon_module(<name> SOURCES ... DEPS ... PRIVATE_DEPS ...)
# One static library per module: target quillon_<name>, headers under src/<name>/,
# included as "<name>/Header.h".
function(quillon_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(quillon_${name} STATIC ${M_SOURCES})
  target_include_directories(quillon_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(quillon_${name} PUBLIC ${M_DEPS} PRIVATE quillon_warnings ${M_PRIVATE_DEPS})
  quillon_precompile(quillon_${name})
endfunction()

# quillon_test(<module> [OWN_MAIN] SOURCES ... DEPS ...): one test executable per module, registered with
# ctest. OWN_MAIN: the sources define main() themselves.
function(quillon_test module)
  cmake_parse_arguments(T "OWN_MAIN" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(test_${module} ${T_SOURCES})
  target_include_directories(test_${module} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_${module} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock quillon_warnings)
  if(NOT T_OWN_MAIN)
    target_link_libraries(test_${module} PRIVATE GTest::gtest_main)
  endif()
  quillon_precompile(test_${module})
  if(QUILLON_SANITIZE)
    quillon_sanitizer_test_options(test_${module} "${T_DEPS}")
  endif()
  # Listing the tests of a sanitizer build on a small, busy machine takes longer than the default 5 s.
  # QUILLON_TESTING keeps the application's diagnostics of a test run in a temporary folder.
  gtest_discover_tests(test_${module} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
    PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "QUILLON_TESTING=1")
endfunction()

# quillon_bench(<topic> SOURCES ... DEPS ...): a benchmark executable, built but not run by ctest.
function(quillon_bench topic)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${topic} ${B_SOURCES})
  target_include_directories(bench_${topic} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(bench_${topic} PRIVATE ${B_DEPS} benchmark::benchmark quillon_warnings)
endfunction()
