# minizip, the ZIP reader and writer that comes with zlib, built as a static library from the
# sources of Debian's zlib source package (scripts/setup fetches them).
set(MINIZIP_SOURCE_DIR "$ENV{HOME}/.cache/lumivane-x4/zlib-1.2.13.dfsg/contrib/minizip"
    CACHE PATH "Folder holding minizip's unzip.c, ioapi.c and zip.c")
if(NOT EXISTS "${MINIZIP_SOURCE_DIR}/unzip.c")
  message(FATAL_ERROR "minizip sources not found in ${MINIZIP_SOURCE_DIR}; run scripts/setup")
endif()

set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

add_library(minizip STATIC
  ${MINIZIP_SOURCE_DIR}/unzip.c
  ${MINIZIP_SOURCE_DIR}/ioapi.c
  ${MINIZIP_SOURCE_DIR}/zip.c)
target_include_directories(minizip SYSTEM PUBLIC ${MINIZIP_SOURCE_DIR})
target_compile_definitions(minizip PUBLIC NOCRYPT NOUNCRYPT)
target_compile_options(minizip PRIVATE -w)
target_link_libraries(minizip PUBLIC ZLIB::ZLIB)
