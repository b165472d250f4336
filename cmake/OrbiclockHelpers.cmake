# Warnings every target of ours is built with; warnings are errors so the build stays clean.
function(orbiclock_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Werror
    # GCC 12 reports std::string concatenation at -O3 as overlapping copies (GCC bug 105329).
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
endfunction()

# A library of ours: one folder of src/, its sources listed, headers reached as "astro/Foo.h".
# Only targets that link Qt get the meta-object compiler.
function(orbiclock_add_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  if(NOT ARG_LIBS MATCHES "Qt6::")
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  endif()
  orbiclock_warnings(${target})
endfunction()

# A program of the application folder: built into it, with exported symbols so that crash reports
# have readable stack frames.
function(orbiclock_add_program target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  target_compile_definitions(${target} PRIVATE ORBICLOCK_VERSION="${PROJECT_VERSION}")
  orbiclock_warnings(${target})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${ORBICLOCK_APP_DIR}" ENABLE_EXPORTS ON)
endfunction()

# One GoogleTest executable registered with CTest.
#   orbiclock_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l1 l2] [QT_MAIN])
# QT_MAIN: the test runs inside a QApplication on the offscreen platform (tests/support/QtTestMain.cpp)
# instead of GoogleTest's plain main().
# Tests run with the test's data folder as ORBICLOCK_TEST_DATA and the built application folder as
# ORBICLOCK_APP_DIR, so no test depends on the working directory.
function(orbiclock_add_test name)
  cmake_parse_arguments(ARG "QT_MAIN" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(ARG_QT_MAIN)
    if(NOT TARGET orbiclock_qt_test_main)
      # Built once, linked by every such test: the linker takes main() from it as from gtest_main.
      add_library(orbiclock_qt_test_main STATIC "${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp")
      target_link_libraries(orbiclock_qt_test_main PUBLIC Qt6::Widgets GTest::gtest)
      set_target_properties(orbiclock_qt_test_main PROPERTIES AUTOMOC OFF)
      orbiclock_warnings(orbiclock_qt_test_main)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} orbiclock_qt_test_main GTest::gtest GTest::gmock)
  else()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  # Test support shared with the benchmarks: #include "support/…".
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_compile_definitions(${name} PRIVATE
    ORBICLOCK_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    ORBICLOCK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ORBICLOCK_APP_DIR="${ORBICLOCK_APP_DIR}")
  orbiclock_warnings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  add_test(NAME ${name} COMMAND ${name})
  set(environment QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 ${ORBICLOCK_SANITIZER_ENVIRONMENT})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" LABELS "${ARG_LABELS}")
endfunction()
