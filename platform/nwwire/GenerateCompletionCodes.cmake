# Turns the completion-code lists into a header of named constants, one
# name per code, for both ends of the simulator's wire.
#   cmake -DIN16=... -DIN32=... -DCHOICES=... -DOUT=... -P GenerateCompletionCodes.cmake
# A list line is "0x<hex code><TAB><name> / <name> ..."; only names that
# are identifiers become constants. A 16-bit code from 0xF000 is a directory
# code and stands for its negative value (0xFDA7 is -601). A code whose
# every name an earlier code took stays without one. A choice that is not
# among its code's names, or a code chosen twice, fails the build.
file(STRINGS ${CHOICES} choice_lines ENCODING UTF-8)
foreach(line IN LISTS choice_lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^0x([0-9A-F]+)\t([A-Z][A-Z0-9_]*)$")
    message(FATAL_ERROR "${CHOICES}: malformed line: ${line}")
  endif()
  if(DEFINED choice_${CMAKE_MATCH_1})
    message(FATAL_ERROR "${CHOICES}: code chosen twice: ${line}")
  endif()
  set(choice_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  list(APPEND choices_left ${CMAKE_MATCH_1})
endforeach()

set(constants "")
set(rows "")
set(count 0)
foreach(width 4 8)
  if(width EQUAL 4)
    set(input ${IN16})
  else()
    set(input ${IN32})
  endif()
  file(STRINGS ${input} lines ENCODING UTF-8)
  foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^0x([0-9A-F]+)\t([ -~]+)$")
      message(FATAL_ERROR "${input}: malformed line: ${line}")
    endif()
    set(hex ${CMAKE_MATCH_1})
    string(REPLACE " / " ";" names "${CMAKE_MATCH_2}")
    set(candidates "")
    foreach(name IN LISTS names)
      if(name MATCHES "^[A-Z][A-Z0-9_]*$")
        list(APPEND candidates ${name})
      endif()
    endforeach()
    set(chosen "")
    if(DEFINED choice_${hex})
      set(chosen ${choice_${hex}})
      list(FIND candidates ${chosen} at)
      if(at LESS 0)
        message(FATAL_ERROR "${CHOICES}: ${chosen} is not a name of 0x${hex}")
      endif()
      if(DEFINED taken_${chosen})
        message(FATAL_ERROR "${CHOICES}: ${chosen} is taken by 0x${taken_${chosen}}")
      endif()
      list(REMOVE_ITEM choices_left ${hex})
    else()
      foreach(name IN LISTS candidates)
        if(NOT DEFINED taken_${name})
          set(chosen ${name})
          break()
        endif()
      endforeach()
    endif()
    if(chosen STREQUAL "")
      continue()
    endif()
    set(taken_${chosen} ${hex})
    math(EXPR value "0x${hex}")
    if(width EQUAL 4 AND value GREATER_EQUAL 61440)
      math(EXPR negative "${value} - 65536")
      set(literal "${negative}")
    elseif(width EQUAL 8 AND value GREATER_EQUAL 2147483648)
      set(literal "std::int32_t(0x${hex}u)")
    else()
      set(literal "0x${hex}")
    endif()
    string(APPEND constants "constexpr std::int32_t ${chosen} = ${literal};\n")
    string(APPEND rows "    {${chosen}, \"${chosen}\"},\n")
    math(EXPR count "${count} + 1")
  endforeach()
endforeach()
if(choices_left)
  message(FATAL_ERROR "${CHOICES}: no such code: ${choices_left}")
endif()

set(content "// Generated from platform/nwwire/data/nwerror-*.txt; do not edit.
#pragma once
// The completion codes by name, one name per code, as the simulator and the
// client library give them.
#include <cstddef>
#include <cstdint>

namespace nwwire::codes {

${constants}
struct NamedCode {
    std::int32_t code;
    const char* name;
};

// Every named code, in the order of the lists.
inline constexpr NamedCode namedCodes[] = {
${rows}};
inline constexpr std::size_t namedCodeCount = ${count};

} // namespace nwwire::codes
")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL content)
  file(WRITE ${OUT} "${content}")
endif()
