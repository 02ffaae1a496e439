# Warning and sanitizer settings as interface targets that every target of ours links.
option(QUARROW_WERROR "Treat warnings as errors" OFF)
set(QUARROW_SANITIZE "" CACHE STRING "Sanitizers: empty, 'address' (ASan+UBSan) or 'thread'")
option(QUARROW_FUZZ "Build the libFuzzer targets (clang only)" OFF)

add_library(quarrow_warnings INTERFACE)
target_compile_options(quarrow_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wformat=2
    -Wno-unused-parameter
    $<$<BOOL:${QUARROW_WERROR}>:-Werror>)

if(QUARROW_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(QUARROW_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT QUARROW_SANITIZE STREQUAL "")
    message(FATAL_ERROR "QUARROW_SANITIZE must be empty, 'address' or 'thread'")
endif()

if(QUARROW_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "QUARROW_FUZZ needs clang")
    endif()
    # Coverage feedback for the libraries a fuzzer exercises, not only for its own source.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Shared libraries must not carry unresolved references: catch them at link time, not at dlopen.
add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>:LINKER:--no-undefined>)
if(QUARROW_SANITIZE STREQUAL "address" OR QUARROW_SANITIZE STREQUAL "thread")
    # The sanitizer runtimes resolve some symbols only in the executable: a shared library's own
    # references to them stay open (-z undefs lifts --no-undefined), as do its dependencies'.
    add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>:LINKER:--allow-shlib-undefined>)
    add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>:LINKER:-z,undefs>)
endif()
