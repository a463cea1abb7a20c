# Hardening of everything the project links and of the library itself.

# No executable stack on any target: the MIPS toolchain otherwise leaves objects unmarked
# and the linker then makes the stack executable (GNU_STACK RWE).
add_link_options(LINKER:-z,noexecstack)

# custom_hardening: the stack protector and _FORTIFY_SOURCE=2 for the library, RELRO and
# BIND_NOW for its tables. A firmware that chooses its own (-fstack-protector-all,
# -fno-stack-protector, _FORTIFY_SOURCE=3 in its CFLAGS, or a compiler that sets them by
# default) keeps its choice; CUSTOM_HARDENING=OFF leaves both out.
add_library(custom_hardening INTERFACE)
target_link_options(custom_hardening INTERFACE LINKER:-z,relro,-z,now)

# The user's flags for a configuration, as they reach the compiler before ours.
function(custom_user_flags config out)
  string(TOUPPER "${config}" upper)
  set(${out} "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${upper}}" PARENT_SCOPE)
endfunction()

# True when the last -O of the configuration's flags optimises (_FORTIFY_SOURCE needs it).
function(custom_optimised config out)
  custom_user_flags("${config}" flags)
  string(REGEX MATCHALL "(^| )-O[^ ]*" levels "${flags}")
  list(POP_BACK levels last)
  string(STRIP "${last}" last)
  if(last STREQUAL "" OR last STREQUAL "-O0")
    set(${out} OFF PARENT_SCOPE)
  else()
    set(${out} ON PARENT_SCOPE)
  endif()
endfunction()

if(CUSTOM_HARDENING AND NOT CUSTOM_SANITIZE)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -O2)
  check_cxx_source_compiles("#ifdef _FORTIFY_SOURCE\n#error set\n#endif\nint main() {}"
    CUSTOM_FORTIFY_SOURCE_UNSET)
  unset(CMAKE_REQUIRED_FLAGS)

  get_property(multi GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi)
    set(configs ${CMAKE_CONFIGURATION_TYPES})
  else()
    set(configs "${CMAKE_BUILD_TYPE}")
  endif()
  foreach(config IN LISTS configs)
    custom_user_flags("${config}" flags)
    custom_optimised("${config}" optimised)
    set(options)
    if(NOT flags MATCHES "stack-protector")
      list(APPEND options -fstack-protector-strong)
    endif()
    if(optimised AND NOT flags MATCHES "_FORTIFY_SOURCE" AND CUSTOM_FORTIFY_SOURCE_UNSET)
      list(APPEND options -D_FORTIFY_SOURCE=2)
    endif()
    if(multi)
      list(TRANSFORM options REPLACE "(.+)" "$<$<CONFIG:${config}>:\\1>")
    endif()
    target_compile_options(custom_hardening INTERFACE ${options})
  endforeach()
endif()
