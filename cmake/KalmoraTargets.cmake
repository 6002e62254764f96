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
# GoogleTest program labelled with the library's name (kal_ prefix dropped);
# every tests/<topic>/*.cpp goes into a program of its own labelled with the
# library's name and the topic (ctest -L protocol). Every
# tests/helpers/*.cpp becomes a small program the tests start as a child
# process (testsupport::helperPath finds it). RESOURCE_LOCK keeps the
# library's tests from running at the same time as each other. MONITORS:
# the tests run monitors in their own homes, beside a klmon of another home
# (the fixture foreign_klmon) that they must leave alone.
#   kal_tests(<library> [GUI] [MONITORS] [RESOURCE_LOCK <name>] LIBS <extra deps...>)
function(kal_tests lib)
  if(NOT KAL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI;MONITORS" "RESOURCE_LOCK" "LIBS" ${ARGN})
  set(helper_dir ${CMAKE_BINARY_DIR}/test-helpers)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/helpers/*.cpp)
  set(helper_targets "")
  foreach(helper ${helpers})
    get_filename_component(helper_name ${helper} NAME_WE)
    add_executable(${helper_name} ${helper})
    target_link_libraries(${helper_name} PRIVATE ${lib} ${ARG_LIBS})
    set_target_properties(${helper_name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${helper_dir})
    list(APPEND helper_targets ${helper_name})
  endforeach()

  string(REGEX REPLACE "^kal_" "" label ${lib})
  set(support kal_testsupport)
  if(ARG_GUI)
    set(support kal_testsupport_gui)
  endif()
  # Every test of the folder carries the library's label; a list of labels
  # does not survive gtest_discover_tests, so topics add theirs per test.
  set_property(DIRECTORY APPEND PROPERTY LABELS ${label})
  file(GLOB topics LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/tests/*)
  set(groups "${label}|${CMAKE_CURRENT_SOURCE_DIR}/tests")
  foreach(topic_dir ${topics})
    get_filename_component(topic ${topic_dir} NAME)
    if(IS_DIRECTORY ${topic_dir} AND NOT topic STREQUAL "helpers" AND NOT topic STREQUAL "data")
      list(APPEND groups "${topic}|${topic_dir}")
    endif()
  endforeach()
  foreach(group ${groups})
    string(REPLACE "|" ";" parts ${group})
    list(GET parts 0 topic)
    list(GET parts 1 dir)
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(NOT tests)
      continue()
    endif()
    if(topic STREQUAL label)
      set(test_name ${lib}_tests)
    else()
      set(test_name ${lib}_${topic}_tests)
    endif()
    add_executable(${test_name} ${tests})
    target_link_libraries(${test_name} PRIVATE ${lib} ${ARG_LIBS} ${support})
    target_compile_definitions(${test_name} PRIVATE
      KAL_TEST_HELPER_DIR="${helper_dir}" KAL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    if(helper_targets)
      add_dependencies(${test_name} ${helper_targets})
    endif()
    set(lock "")
    if(ARG_RESOURCE_LOCK)
      set(lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    if(ARG_MONITORS)
      list(APPEND lock FIXTURES_REQUIRED foreign_klmon)
    endif()
    gtest_discover_tests(${test_name}
      PROPERTIES LABELS ${topic}
                 ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                 ${lock}
      DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()

# A program of the suite, linked from the libraries it needs. The target
# "programs" builds every one of them with its data (kal_program_data).
function(kal_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  kal_program_data(${name})
endfunction()

# Targets that make what the programs read at run time.
function(kal_program_data)
  set_property(GLOBAL APPEND PROPERTY KAL_PROGRAM_TARGETS ${ARGN})
endfunction()

# kal_help_file(<name> <project.hhp>): <share>/help/<name>.chm from the
# project and the files beside it, compiled by the help viewer's kal_chmpack
# (any folder may call it, whatever the order of configuration).
function(kal_help_file name project)
  set(KAL_HELP_DIR ${KAL_SHARE_DIR}/help)
  get_filename_component(project_dir ${project} DIRECTORY)
  file(GLOB sources CONFIGURE_DEPENDS ${project_dir}/*)
  set(output ${KAL_HELP_DIR}/${name}.chm)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KAL_HELP_DIR}
    COMMAND kal_chmpack ${project} ${output}
    DEPENDS kal_chmpack ${sources}
    COMMENT "Compiling the help file ${name}.chm")
  add_custom_target(help_${name} ALL DEPENDS ${output})
  kal_program_data(help_${name})
endfunction()
