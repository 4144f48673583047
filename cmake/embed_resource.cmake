# Turns a data file into a source that enters its bytes as a raw-data resource
# of the program before main runs. Run as a script:
#   cmake -DINPUT=<file> -DOUTPUT=<source> -DNAME=<resource name> -P embed_resource.cmake
file(READ "${INPUT}" _hex HEX)
string(LENGTH "${_hex}" _length)
math(EXPR _size "${_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" _bytes "${_bytes}")
file(WRITE "${OUTPUT}.tmp" "// Made by the build from ${NAME}; do not edit.
#include <windows.h>
#include <winposix/addresource.h>

namespace {

const unsigned char resourceBytes[${_size} + 1] = {
${_bytes}
0};

[[maybe_unused]] const bool entered = winposixAddResource (RT_RCDATA, u\"${NAME}\", resourceBytes, ${_size});

} // namespace
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
