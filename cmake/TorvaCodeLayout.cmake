# The code a render and an instance's start run, laid out together. A page of
# code stays resident once anything on it runs, and the kernel maps a window
# of pages around each fault, so start-up code spread through the binary keeps
# nearly all of it resident. Every function gets a section of its own, and the
# links of what ships and what is measured place the sections the checked-in
# list names (cmake/code-order.txt, remade from a real run by
# scripts/update-code-order) first; the rest follow as before. Only the
# sections move: the code in them is the same.
include(${CMAKE_CURRENT_LIST_DIR}/CodeOrderScript.cmake)

set(TORVA_CODE_ORDER_LIST ${CMAKE_CURRENT_LIST_DIR}/code-order.txt)
set(TORVA_CODE_ORDER_SCRIPT ${CMAKE_BINARY_DIR}/layout/code-order.ld)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TORVA_CODE_ORDER_LIST})
torva_write_code_order_script(${TORVA_CODE_ORDER_LIST} ${TORVA_CODE_ORDER_SCRIPT})

# Before the libraries are added: every object of the tree.
add_compile_options(-ffunction-sections)

# torva_lay_out_code(<target>): links <target> in the list's order. The
# optimiser at link writes its own objects, so it is told too. The link map
# (build/layout/<target>.map) is what the list is remade from.
function(torva_lay_out_code target)
    target_link_options(${target} PRIVATE -ffunction-sections "LINKER:-T,${TORVA_CODE_ORDER_SCRIPT}"
        "LINKER:-Map=${CMAKE_BINARY_DIR}/layout/${target}.map")
    # The loader reads every relocation at start and their pages stay
    # resident: the relative ones (nearly all) packed are a few KiB, not
    # nearly 1 MiB. The loader must know the packed form (glibc 2.36 on).
    if(TORVA_PACKED_RELOCATIONS)
        target_link_options(${target} PRIVATE "LINKER:-z,pack-relative-relocs")
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${TORVA_CODE_ORDER_SCRIPT})
endfunction()
