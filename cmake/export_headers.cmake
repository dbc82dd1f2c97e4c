# Each library's include folders hold only what it owns, so a target sees
# the headers of the libraries it links and nothing else: a program linking
# tw_runtime cannot reach graphics/ or game/ headers, and the compiler, not
# only scripts/check-layers.sh, refuses an include that skips a link.
#
#   tw_export_headers(<lib> [PRIVATE <header>...] [DEVICES <header>...])
#
# called from the library's own folder <folder>. At configure time it links
# (symbolically, so edits are seen at once) into ${CMAKE_BINARY_DIR}/include:
#   <lib>/<folder>/*.h          every header but the PRIVATE and DEVICES ones,
#                               the library's INTERFACE include folder;
#   <lib>-own/<folder>/*.h      every header, the library's own PRIVATE folder;
#   <lib>-devices/<folder>/*.h  the DEVICES headers, the include folder of the
#                               interface target <lib>_devices, which the
#                               devices one layer up link PRIVATE (so it does
#                               not reach their own users).
# Sources keep writing "runtime/gc.h". Tests, benchmarks and fuzz harnesses
# add the source tree themselves: they reach internals on purpose.
function(tw_export_headers lib)
  cmake_parse_arguments(H "" "" "PRIVATE;DEVICES" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB headers RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(listed ${H_PRIVATE} ${H_DEVICES})
    if(NOT listed IN_LIST headers)
      message(FATAL_ERROR "tw_export_headers(${lib}): no header ${folder}/${listed}")
    endif()
  endforeach()
  set(root ${CMAKE_BINARY_DIR}/include)
  set(public ${root}/${lib})
  set(own ${root}/${lib}-own)
  set(devices ${root}/${lib}-devices)
  # Made afresh, so a header deleted or made private leaves no link behind.
  # The folders hold only links to files, never to folders.
  file(REMOVE_RECURSE ${public} ${own} ${devices})
  file(MAKE_DIRECTORY ${public}/${folder})
  foreach(header ${headers})
    set(places ${own})
    if(header IN_LIST H_DEVICES)
      list(APPEND places ${devices})
    elseif(NOT header IN_LIST H_PRIVATE)
      list(APPEND places ${public})
    endif()
    foreach(place ${places})
      file(MAKE_DIRECTORY ${place}/${folder})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${place}/${folder}/${header} SYMBOLIC)
    endforeach()
  endforeach()
  target_include_directories(${lib} PRIVATE ${own} INTERFACE ${public})
  if(H_DEVICES)
    add_library(${lib}_devices INTERFACE)
    target_include_directories(${lib}_devices INTERFACE ${devices})
    target_link_libraries(${lib}_devices INTERFACE ${lib})
  endif()
endfunction()
