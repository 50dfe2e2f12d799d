# vx_module_file(<target> NAME <file name> SUFFIX <.sem|.dll> [DLLMAIN]
#                SDK <audio|gui ...> SOURCES <files...> [DEFINITIONS <defs...>]
#                [LIBRARIES <libs...>])
# Builds one module file: the given sources (relative to the calling
# directory; a missing one fails the configure, which names it) with the SDK
# layer compiled in, exporting only MP_GetFactory, and on Windows with
# DLLMAIN also the SDK's DllMain.
function(vx_module_file target)
  cmake_parse_arguments(ARG "DLLMAIN" "NAME;SUFFIX" "SDK;SOURCES;DEFINITIONS;LIBRARIES" ${ARGN})
  set(sources ${ARG_SOURCES})
  set(sdk_parts vx_sdk_core)
  foreach(part IN LISTS ARG_SDK)
    list(APPEND sdk_parts vx_sdk_${part})
  endforeach()
  set(exports MP_GetFactory)
  if(WIN32 AND ARG_DLLMAIN)
    list(APPEND sdk_parts vx_sdk_dllmain)
    list(APPEND exports DllMain)
  endif()
  if(WIN32)
    # mingw-w64 runs the static initialisers of a PE file in reverse link
    # order; reversed sources keep the registrations in the listed order.
    list(REVERSE sources)
  endif()
  add_library(${target} MODULE ${sources})
  # The SDK parts' sources compile into this file with its definitions.
  target_link_libraries(${target} PRIVATE ${sdk_parts} ${ARG_LIBRARIES})
  target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${ARG_NAME}
    SUFFIX ${ARG_SUFFIX}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${VX_MODULE_DIR}
    RUNTIME_OUTPUT_DIRECTORY ${VX_MODULE_DIR})
  if(WIN32)
    # The compiler's runtime is linked in: the file imports system DLLs only.
    target_link_options(${target} PRIVATE -static)
  else()
    target_link_options(${target} PRIVATE -Wl,-z,defs)
  endif()
  # What the file must export (checked on Windows against its export table).
  set_target_properties(${target} PROPERTIES VX_EXPORTS "${exports}")
  set_property(GLOBAL APPEND PROPERTY VX_MODULE_TARGETS ${target})
endfunction()
