# vx_module_file(<target> NAME <file name> SUFFIX <.sem|.dll> [DLLMAIN]
#                SDK <audio|gui ...> SOURCES <files...> [DEFINITIONS <defs...>]
#                [LIBRARIES <libs...>])
# Builds one module file: the given sources with the SDK layer compiled in,
# exporting only MP_GetFactory, and on Windows with DLLMAIN also the SDK's
# DllMain.
function(vx_module_file target)
  cmake_parse_arguments(ARG "DLLMAIN" "NAME;SUFFIX" "SDK;SOURCES;DEFINITIONS;LIBRARIES" ${ARGN})
  set(sdk_sources ${VX_SDK_CORE_SOURCES})
  foreach(part IN LISTS ARG_SDK)
    string(TOUPPER ${part} part_upper)
    list(APPEND sdk_sources ${VX_SDK_${part_upper}_SOURCES})
  endforeach()
  set(exports MP_GetFactory)
  if(WIN32 AND ARG_DLLMAIN)
    list(APPEND sdk_sources ${VX_SDK_DLLMAIN_SOURCES})
    list(APPEND exports DllMain)
  endif()
  set(sources ${ARG_SOURCES})
  if(WIN32)
    # mingw-w64 runs the static initialisers of a PE file in reverse link
    # order; reversed sources keep the registrations in the listed order.
    list(REVERSE sources)
  endif()
  add_library(${target} MODULE ${sources} ${sdk_sources})
  target_include_directories(${target} PRIVATE ${VX_SDK_INCLUDE_DIR})
  target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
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

# Keeps only the listed sources that exist, in the listed order (the order
# of static registration is the link order).
function(vx_existing_sources out_var)
  set(result)
  foreach(name IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name})
      list(APPEND result ${CMAKE_CURRENT_SOURCE_DIR}/${name})
    endif()
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()
