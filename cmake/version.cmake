# The version of the shipped programs. It is written once, in the project() call of the top
# CMakeLists.txt, and everything the build makes takes it from there: the version record of the
# installer and of the uninstaller, and the test that reads the record back. Two texts must name
# it themselves, the manifest's assembly version and the product's web link (string 278); they
# are checked here, so that a new version cannot leave them behind.
#
#   add_version_resource(<target> <file description>)
#
# Gives the program of <target> its version record (resources/version.rc.in): product
# "Lumivane X4" of "Lumivane Software", file and product version, the file description and the
# original file name, which is the target's file name. Call it after OUTPUT_NAME is set.

include_guard(GLOBAL)

if(NOT PROJECT_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "The project version must be three numbers: \"${PROJECT_VERSION}\"")
endif()

set(manifest "${PROJECT_SOURCE_DIR}/resources/installer.manifest")
set(strings "${PROJECT_SOURCE_DIR}/resources/strings.rc")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${manifest}" "${strings}")
file(READ "${manifest}" content)
if(NOT content MATCHES "name=\"Quarnel\\.LumivaneX4\\.Installer\" version=\"([0-9.]+)\"")
  message(FATAL_ERROR "${manifest} names no version of its assembly")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL "${PROJECT_VERSION}.0")
  message(FATAL_ERROR "${manifest} names version ${CMAKE_MATCH_1}, not ${PROJECT_VERSION}.0")
endif()
file(STRINGS "${strings}" links REGEX "^ *IDS_REDIRECT_ADDRESS,")
if(NOT links)
  message(FATAL_ERROR "${strings} holds no string 278")
endif()
foreach(link IN LISTS links)
  if(NOT link MATCHES "[?&]version=${PROJECT_VERSION}&")
    message(FATAL_ERROR "String 278 does not name version ${PROJECT_VERSION}: ${link}")
  endif()
endforeach()

function(add_version_resource target description)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name "${target}")
  endif()
  set(VERSION_FILE_DESCRIPTION "${description}")
  set(VERSION_INTERNAL_NAME "${name}")
  set(VERSION_ORIGINAL_FILE_NAME "${name}${CMAKE_EXECUTABLE_SUFFIX}")
  set(resource "${CMAKE_CURRENT_BINARY_DIR}/version/${target}_version.rc")
  configure_file("${PROJECT_SOURCE_DIR}/resources/version.rc.in" "${resource}" @ONLY)
  target_sources(${target} PRIVATE "${resource}")
endfunction()
