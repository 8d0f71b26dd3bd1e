# A few of the core's test folders, built as WebAssembly and run by Node, to
# catch where the WebAssembly build behaves unlike the native one (integer
# sizes, memory growth, the file system). GoogleTest is built from the
# sources Debian ships with its package.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(KORVEX_NODE_TEST_FOLDERS z80 machine ef9345 host keyboard storage)
foreach(name IN LISTS KORVEX_NODE_TEST_FOLDERS)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  add_executable(node_test_${name} ${sources})
  target_link_libraries(node_test_${name} PRIVATE korvex_core gtest gtest_main)
  target_compile_definitions(node_test_${name} PRIVATE
    KORVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KORVEX_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # The host's files, as the native tests have them.
  target_link_options(node_test_${name} PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
  set_target_properties(node_test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/node-tests)
  add_test(NAME node_${name} COMMAND node_test_${name})
  set_tests_properties(node_${name} PROPERTIES LABELS node)
endforeach()

# The save states' tests, whose exact-state block needs zlib: the snapshot
# files and the rewind ring, restored and run on as WebAssembly.
add_executable(node_test_save_states
  ${PROJECT_SOURCE_DIR}/tests/shell/snapshot_test.cpp ${PROJECT_SOURCE_DIR}/tests/shell/rewind_test.cpp)
target_link_libraries(node_test_save_states PRIVATE korvex_core gtest gtest_main)
target_compile_definitions(node_test_save_states PRIVATE
  KORVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KORVEX_BINARY_DIR="${PROJECT_BINARY_DIR}")
target_link_options(node_test_save_states PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
set_target_properties(node_test_save_states PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/node-tests)
add_test(NAME node_save_states COMMAND node_test_save_states)
set_tests_properties(node_save_states PROPERTIES LABELS node)
