# Strict warnings for the project's own code; warnings are errors in the CI build.
add_library(lumora_warnings INTERFACE)
target_compile_options(lumora_warnings INTERFACE
    -Wall -Wextra -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
if(LUMORA_WERROR)
    target_compile_options(lumora_warnings INTERFACE -Werror)
endif()
