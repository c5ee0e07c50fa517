# Warnings, sanitizers and the helper that declares a module.
add_library(quillon_warnings INTERFACE)
target_compile_options(quillon_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(QUILLON_WERROR)
  target_compile_options(quillon_warnings INTERFACE -Werror)
endif()

if(QUILLON_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# quillon_module(<name> SOURCES ... DEPS ... PRIVATE_DEPS ...)
# One static library per module: target quillon_<name>, headers under src/<name>/,
# included as "<name>/Header.h".
function(quillon_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(quillon_${name} STATIC ${M_SOURCES})
  target_include_directories(quillon_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(quillon_${name} PUBLIC ${M_DEPS} PRIVATE quillon_warnings ${M_PRIVATE_DEPS})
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
  gtest_discover_tests(test_${module} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()

# quillon_bench(<topic> SOURCES ... DEPS ...): a benchmark executable, built but not run by ctest.
function(quillon_bench topic)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${topic} ${B_SOURCES})
  target_include_directories(bench_${topic} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(bench_${topic} PRIVATE ${B_DEPS} benchmark::benchmark quillon_warnings)
endfunction()
