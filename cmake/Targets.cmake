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

# One static library per source folder; every .cpp below the folder belongs to it.
# Headers are included as "engine/core/Node.h", "game/table/Game.h", ...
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
  # Tests that share one resource (the display) run one at a time: RACKMOOR_TEST_RESOURCE_LOCK
  # names it for the folder being added.
  set(properties TIMEOUT 300)
  if(RACKMOOR_TEST_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${RACKMOOR_TEST_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()
