# Warning and sanitizer flags shared by every target of the project.
add_library(custom_warnings INTERFACE)
target_compile_options(custom_warnings INTERFACE -Wall -Wextra $<$<BOOL:${CUSTOM_WERROR}>:-Werror>)

add_library(custom_sanitizers INTERFACE)
if(CUSTOM_SANITIZE)
  target_compile_options(custom_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(custom_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
