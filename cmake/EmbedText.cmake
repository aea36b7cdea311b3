# Run at build time: cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DHEADER=<header>
#                          -DSYMBOL=<name> -P EmbedText.cmake
# Writes the file's bytes as a constant array ending in a zero byte, and its
# length without that byte, so a plug-in carries its text without resource
# files. The bytes go as numbers: no text in the file can end the literal.
foreach(variable INPUT OUTPUT HEADER SYMBOL)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "EmbedText.cmake needs -D${variable}=...")
    endif()
endforeach()
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR length "${digits} / 2")
# Sixteen bytes a line.
set(lines "")
set(offset 0)
while(offset LESS digits)
    string(SUBSTRING "${bytes}" ${offset} 32 line)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," line "${line}")
    string(APPEND lines "    ${line}\n")
    math(EXPR offset "${offset} + 32")
endwhile()
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
    "// Made at build time from ${name}; edit that file, not this one.\n"
    "#include \"${HEADER}\"\n\n"
    "extern const unsigned char ${SYMBOL}[] = {\n${lines}    0x00};\n"
    "extern const std::size_t ${SYMBOL}Length = ${length};\n")
