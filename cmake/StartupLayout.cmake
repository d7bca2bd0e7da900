# The client's own code is laid out so that what a start runs sits together.
#
# A start runs about a fifth of the program's code, spread through all of
# it. Linux maps a program's pages 64 KiB around each one touched, so a
# start scattered that way keeps nearly the whole program resident.
# Compiled with a section per function, and linked by lld with
# src/app/startup-order.txt (the functions a start ran, recorded by
# tools/startup_order/record.py), the start's code comes first and the rest
# is touched only when used.
#
# The list only orders: a function missing from it (new, or renamed since
# it was recorded) is placed after the listed ones and works the same. Where
# lld is missing the program is linked as before.
option(BRONTAVIA_STARTUP_LAYOUT "Lay the client's start-up code out together (lld)" ON)

set(BRONTAVIA_STARTUP_ORDER_FILE "${PROJECT_SOURCE_DIR}/src/app/startup-order.txt")
set(_brontavia_startup_layout OFF)
if(BRONTAVIA_STARTUP_LAYOUT AND NOT WIN32 AND NOT BRONTAVIA_SANITIZE
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" BRONTAVIA_HAVE_LLD)
  if(BRONTAVIA_HAVE_LLD)
    set(_brontavia_startup_layout ON)
    add_compile_options(-ffunction-sections)
  else()
    message(STATUS "lld not found: the client's start-up code is not laid out together")
  endif()
endif()

# Links `target` (a program holding the client) with the start-up layout.
function(brontavia_startup_layout target)
  if(_brontavia_startup_layout)
    target_link_options(${target} PRIVATE -fuse-ld=lld "LINKER:--symbol-ordering-file=${BRONTAVIA_STARTUP_ORDER_FILE}"
                        "LINKER:--no-warn-symbol-ordering")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${BRONTAVIA_STARTUP_ORDER_FILE}")
  endif()
endfunction()
