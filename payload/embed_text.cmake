# Writes a C++ source that returns the bytes of one text file as a
# std::string_view. Run at build time:
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DFUNCTION=<name> -P embed_text.cmake
# A missing or empty input stops the build, so a broken payload is never shipped.
foreach(var INPUT OUTPUT FUNCTION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_text.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "Payload text missing: ${INPUT}")
endif()
file(SIZE "${INPUT}" size)
if(size EQUAL 0)
  message(FATAL_ERROR "Payload text is empty: ${INPUT}")
endif()

file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes to a line keeps the generated file readable in a debugger.
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 row)
string(REGEX REPLACE "(${row})" "\\1\n    " bytes "${bytes}")

get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp" "// Generated from ${name} at build time; do not edit.
#include \"payload.h\"

#include <cstddef>

namespace fondrest::payload {

namespace {
const unsigned char kBytes[] = {
    ${bytes}
};
static_assert(sizeof kBytes == ${size}, \"${name} was not read whole\");
} // namespace

std::string_view ${FUNCTION}()
{
    return {reinterpret_cast<const char*>(kBytes), sizeof kBytes};
}

} // namespace fondrest::payload
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
