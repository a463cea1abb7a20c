# switchsim_add_transcripts(DIR [PREFIX TEXT] [LIBRARY PATH] [OPTIONS OPTION...]
#                           [LABELS LABEL...] [ENVIRONMENT VAR=VALUE...])
#
# Makes every transcript DIR/*.txt a CTest case named PREFIX and the file's name without
# ".txt" (PREFIX: "transcript/"), which runs "switchsim --check FILE" in DIR: the case
# passes when the replay prints every line as recorded. DIR is listed each time ctest runs,
# so a new transcript is a new case without configuring or building again.
#
#   LIBRARY      the libcustom that switchsim loads (--library), such as $<TARGET_FILE:custom>
#                for a firmware's own build of it; by default the one installed with switchsim
#   OPTIONS      more switchsim options for every transcript (--demo, --ports N, ...); a
#                transcript's own "# options:" header adds to them
#   LABELS       the cases' CTest labels
#   ENVIRONMENT  the cases' environment; XDG_STATE_HOME=DIR puts the replays' scratch
#                switches under DIR/ rather than ~/.local/state/
#
# switchsim is the target switchsim::switchsim: find_package(switchsim) imports it.
set_property(GLOBAL PROPERTY SWITCHSIM_ADD_TESTS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/SwitchsimAddTests.cmake")

function(switchsim_add_transcripts dir)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;LIBRARY" "OPTIONS;LABELS;ENVIRONMENT")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "switchsim_add_transcripts: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET switchsim::switchsim)
    message(FATAL_ERROR "switchsim_add_transcripts: no target switchsim::switchsim (find_package(switchsim))")
  endif()
  if(NOT DEFINED arg_PREFIX)
    set(arg_PREFIX "transcript/")
  endif()
  get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(options ${arg_OPTIONS})
  if(DEFINED arg_LIBRARY)
    list(APPEND options --library "${arg_LIBRARY}")
  endif()
  get_property(script GLOBAL PROPERTY SWITCHSIM_ADD_TESTS_SCRIPT)

  # One script per call, read by ctest: the values (generator expressions evaluated), then the
  # listing of the folder.
  get_property(calls DIRECTORY PROPERTY SWITCHSIM_TRANSCRIPT_CALLS)
  if(NOT calls)
    set(calls 0)
  endif()
  math(EXPR calls "${calls} + 1")
  set_property(DIRECTORY PROPERTY SWITCHSIM_TRANSCRIPT_CALLS ${calls})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/switchsim_transcripts_${calls}")
  set(content "")
  foreach(var IN ITEMS dir options)
    string(APPEND content "set(switchsim_${var} [==[${${var}}]==])\n")
  endforeach()
  foreach(var IN ITEMS PREFIX LABELS ENVIRONMENT)
    string(APPEND content "set(switchsim_${var} [==[${arg_${var}}]==])\n")
  endforeach()
  string(APPEND content "set(switchsim_program [==[$<TARGET_FILE:switchsim::switchsim>]==])\n"
                        "include([==[${script}]==])\n")
  get_property(multi GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi)
    file(GENERATE OUTPUT "${base}-$<CONFIG>.cmake" CONTENT "${content}")
    set(chosen "${base}-\${CTEST_CONFIGURATION_TYPE}.cmake")
  else()
    file(GENERATE OUTPUT "${base}-cases.cmake" CONTENT "${content}")
    set(chosen "${base}-cases.cmake")
  endif()
  file(WRITE "${base}.cmake" "if(EXISTS \"${chosen}\")\n  include(\"${chosen}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}.cmake")
endfunction()
