# What keeps a build reproducible: two builds of the same sources, in any folders and at any
# time, give byte-identical programs (scripts/reproducible shows it).
#
# - No link time stamp in any image: the linker would otherwise write the time of the link into
#   the file header, and the header's checksum with it.
# - No build folder inside: __FILE__ and the like name a source by its path below the source or
#   build folder, never by the folder itself (debug information, which would hold the folders
#   too, is stripped at link time with -s).
# - No build time inside: nothing uses __DATE__ or __TIME__, and the payload archives take their
#   members' times from LUMIVANE_PAYLOAD_TIME or a fixed time (payload/CMakeLists.txt).

add_link_options(-Wl,--no-insert-timestamp)
add_compile_options(
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>"
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")
# minizip is compiled from a folder of the user's cache.
if(TARGET minizip)
  target_compile_options(minizip PRIVATE "-ffile-prefix-map=${MINIZIP_SOURCE_DIR}=minizip")
endif()
