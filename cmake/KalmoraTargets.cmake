# One static library per folder: kal_library(<name> LIBS <deps...>)
# takes every .cpp and .h of the calling folder (not its subfolders).
function(kal_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;PCH" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  if(ARG_PCH)
    target_precompile_headers(${name} PRIVATE ${ARG_PCH})
    target_compile_options(${name} PRIVATE -fpch-preprocess)
  endif()
endfunction()

# Tests of a library: every tests/*.cpp of the calling folder goes into one
# GoogleTest program labelled with the library's name; every
# tests/helpers/*.cpp becomes a small program the tests start as a child
# process (its path reaches the tests as KAL_TEST_HELPER_DIR).
#   kal_tests(<library> [GUI] LIBS <extra deps...>)
function(kal_tests lib)
  if(NOT KAL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/helpers/*.cpp)
  set(helper_dir ${CMAKE_BINARY_DIR}/test-helpers)
  foreach(helper ${helpers})
    get_filename_component(helper_name ${helper} NAME_WE)
    add_executable(${helper_name} ${helper})
    target_link_libraries(${helper_name} PRIVATE ${lib} ${ARG_LIBS})
    set_target_properties(${helper_name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${helper_dir})
  endforeach()
  if(NOT tests)
    return()
  endif()
  set(test_name ${lib}_tests)
  add_executable(${test_name} ${tests})
  if(ARG_GUI)
    target_link_libraries(${test_name} PRIVATE ${lib} ${ARG_LIBS} kal_testsupport_gui)
  else()
    target_link_libraries(${test_name} PRIVATE ${lib} ${ARG_LIBS} kal_testsupport)
  endif()
  target_compile_definitions(${test_name} PRIVATE
    KAL_TEST_HELPER_DIR="${helper_dir}" KAL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  foreach(helper ${helpers})
    get_filename_component(helper_name ${helper} NAME_WE)
    add_dependencies(${test_name} ${helper_name})
  endforeach()
  string(REGEX REPLACE "^kal_" "" label ${lib})
  gtest_discover_tests(${test_name}
    PROPERTIES LABELS ${label}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# A program of the suite, linked from the libraries it needs.
function(kal_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
