# Writes the format facts of the player's own inputs into one file that the format table
# (src/engine/input/file_formats.cpp) includes, so that the programs that link no decoder (the
# lyrics service, versolune-desktop-entry) know the same formats as the engine.
#
# cmake -DSOURCES="a.cpp|b.cpp" -DOUTPUT=built_in_formats.inc -P built_in_formats.cmake
#
# Each input's file declares its formats once, at the start of a line:
#   constexpr FormatFacts kNameFormats[] = {
#       {.name = "...", .extensions = "...", ...},
#   };
# and its SourceOps row points at them (.formats = kNameFormats). That definition, up to the first
# line "};", is copied here as it stands, so it may use only what file_formats.h declares.
string(REPLACE "|" ";" sources "${SOURCES}")
set(out "// Made by the build from the FormatFacts of the inputs' files (cmake/built_in_formats.cmake).\n")
string(APPEND out "// Edit those files, not this one.\n")
set(lists "")
foreach(source IN LISTS sources)
  file(READ "${source}" text)
  string(FIND "${text}" "\nconstexpr FormatFacts " start)
  if(start EQUAL -1)
    string(FIND "${text}" ".formats =" pointed)
    if(NOT pointed EQUAL -1)
      message(FATAL_ERROR "${source}: its row has formats but no line starts with \"constexpr FormatFacts \"")
    endif()
    continue()
  endif()
  math(EXPR start "${start} + 1")
  string(SUBSTRING "${text}" ${start} -1 rest)
  string(FIND "${rest}" "\n};\n" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "${source}: the FormatFacts definition does not end with a line \"};\"")
  endif()
  math(EXPR end "${end} + 3")
  string(SUBSTRING "${rest}" 0 ${end} block)
  if(NOT block MATCHES "^constexpr FormatFacts ([A-Za-z0-9_]+)\\[\\] = {")
    message(FATAL_ERROR "${source}: write the formats as \"constexpr FormatFacts kNameFormats[] = {\"")
  endif()
  set(array ${CMAKE_MATCH_1})
  get_filename_component(stem "${source}" NAME_WE)
  string(APPEND out "\nnamespace from_${stem} {\n${block}\n}  // namespace from_${stem}\n")
  string(APPEND lists "    from_${stem}::${array},\n")
endforeach()
if(lists STREQUAL "")
  message(FATAL_ERROR "no input declares a format")
endif()
string(APPEND out "\n// In the order of the engine's sources.\n")
string(APPEND out "constexpr std::span<const FormatFacts> kBuiltInFormats[] = {\n${lists}};\n")
# Written only when it changed, so that an edit elsewhere in an input's file rebuilds nothing more.
file(WRITE "${OUTPUT}.new" "${out}")
configure_file("${OUTPUT}.new" "${OUTPUT}" COPYONLY)
file(REMOVE "${OUTPUT}.new")
