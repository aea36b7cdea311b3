# Writes the linker script that places the input sections a code order list
# names first, in the list's order, and leaves every other section where the
# default script puts it. A name no object holds matches nothing, so a stale
# list costs memory, never the link. Included by TorvaCodeLayout.cmake, or run
# on its own: cmake -DLIST=<list> -DOUTPUT=<script> -P CodeOrderScript.cmake
function(torva_write_code_order_script list output)
    file(STRINGS ${list} lines)
    set(statements "")
    foreach(line IN LISTS lines)
        # A function's own section, or an object's whole plain .text by its
        # file (*file.o(.text), *archive.a:member.o(.text)). Comments, blank
        # lines and anything else (the script's own syntax, a wildcard) are
        # left out.
        if(line MATCHES "^\\.text\\.[A-Za-z0-9_.$]+$")
            string(APPEND statements "    *(${line})\n")
        elseif(line MATCHES "^\\*[A-Za-z0-9_.+-]+(:[A-Za-z0-9_.+-]+)?\\(\\.text\\)$")
            string(APPEND statements "    ${line}\n")
        endif()
    endforeach()
    # An output section of its own before the default .text: INSERT keeps the
    # default script, and -T with INSERT augments it rather than replacing it.
    set(script "SECTIONS\n{\n  .text.ordered :\n  {\n${statements}  }\n}\nINSERT BEFORE .text;\n")
    # Written only when it changes, so a fresh configure relinks nothing.
    file(CONFIGURE OUTPUT ${output} CONTENT "${script}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    torva_write_code_order_script(${LIST} ${OUTPUT})
endif()
