# Shared settings for every target of the project.
function(rackmoor_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(RACKMOOR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(RACKMOOR_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# A static library of every .cpp below a folder, publishing the whole src/ as its include root.
# The folders under src/ do not use it: they are built from the layer table (cmake/Layers.cmake),
# each with only its own include root.
function(rackmoor_library target dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    # A folder whose code has not landed yet still makes a (empty) library.
    set(sources ${PROJECT_BINARY_DIR}/empty_${target}.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  rackmoor_settings(${target})
endfunction()

# One test program per test folder, linked to the given libraries; each TEST becomes a CTest test.
# Tests that open a window expect a display: scripts/test provides one through Xvfb.
function(rackmoor_test_dir target dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    RACKMOOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    RACKMOOR_BINARY_DIR="${PROJECT_BINARY_DIR}")
  rackmoor_settings(${target})
  include(GoogleTest)
  # No test opens a real sound device unless it asks for the mixer (RACKMOOR_AUDIO=none makes
  # the recorder the audio default, in the test and in any game it starts). Suites whose name
  # starts with "Display" open a window: they take the "display" lock, so they never run two at
  # once however many tests CTest runs in parallel.
  gtest_discover_tests(${target}
    TEST_FILTER "-Display*"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ENVIRONMENT RACKMOOR_AUDIO=none)
  gtest_discover_tests(${target}
    TEST_FILTER "Display*"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ENVIRONMENT RACKMOOR_AUDIO=none RESOURCE_LOCK display)
endfunction()
