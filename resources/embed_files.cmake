# Writes a C++ source holding files as byte arrays, for AllEmbeddedFiles().
# Usage: cmake -P embed_files.cmake OUTPUT NAME FILE [NAME FILE ...]
math(EXPR last "${CMAKE_ARGC} - 1")
set(output "${CMAKE_ARGV3}")
set(arrays "")
set(table "")
set(index 0)
foreach(i RANGE 4 ${last} 2)
  math(EXPR j "${i} + 1")
  set(name "${CMAKE_ARGV${i}}")
  set(path "${CMAKE_ARGV${j}}")
  file(READ "${path}" hex HEX)
  file(SIZE "${path}" size)
  string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const std::uint8_t kFile${index}[] = {\n${bytes}\n};\n\n")
  string(APPEND table "    {\"${name}\", kFile${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${output}.tmp"
  "// Generated from the files in resources/images; do not edit.\n"
  "#include \"resources/embedded_files.h\"\n\n"
  "namespace {\n\n${arrays}"
  "const EmbeddedFile kFiles[] = {\n${table}};\n\n"
  "}  // namespace\n\n"
  "std::span<const EmbeddedFile> AllEmbeddedFiles() { return kFiles; }\n")
file(COPY_FILE "${output}.tmp" "${output}" ONLY_IF_DIFFERENT)
file(REMOVE "${output}.tmp")
