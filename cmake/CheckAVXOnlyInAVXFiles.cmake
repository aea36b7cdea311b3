# Run by CTest: cmake -DOBJDUMP=<objdump> -DOBJECTS=<objects separated by |> -P <this file>
# AVX code is compiled per function, in files whose names say AVX. Every other
# object must hold no ymm or zmm register, or a processor without AVX could
# meet AVX code through a shared inline function; and the AVX files (AVX-512
# ones among them) must hold some, or this check would be looking at the
# wrong objects.
string(REPLACE "|" ";" objects "${OBJECTS}")
set(failures "")
set(avxObjects 0)
set(avxWithYmm 0)
foreach(object IN LISTS objects)
    execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${object}"
                    OUTPUT_VARIABLE listing RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} failed on ${object}")
    endif()
    get_filename_component(name "${object}" NAME)
    string(FIND "${listing}" "%ymm" ymm)
    if(ymm EQUAL -1)
        string(FIND "${listing}" "%zmm" ymm)
    endif()
    if(name MATCHES "AVX")
        math(EXPR avxObjects "${avxObjects} + 1")
        if(NOT ymm EQUAL -1)
            math(EXPR avxWithYmm "${avxWithYmm} + 1")
        endif()
    elseif(NOT ymm EQUAL -1)
        list(APPEND failures "${name}")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "ymm or zmm registers outside the AVX files: ${failures}")
endif()
if(avxObjects EQUAL 0 OR NOT avxWithYmm EQUAL avxObjects)
    message(FATAL_ERROR "expected ymm or zmm registers in each of the ${avxObjects} AVX objects, found them in ${avxWithYmm}")
endif()
list(LENGTH objects count)
message(STATUS "${count} objects: ymm or zmm registers in the ${avxObjects} AVX objects only")
