# Rules that pack ZIP archives at build time with the payload packer (payload/packer), for the
# installer's payload and for test archives. The packer target must exist before an archive is
# added: payload/CMakeLists.txt builds it and then includes this file.
#
#   add_zip_archive(OUTPUT <zip> LIST <listfile> [CORRUPT <member>...] [CUT_DIRECTORY <keep>]
#                   [TIME <unix-seconds>] [TARGET <name>])
#
# Packs the members named by <listfile> into <zip> in the list's order, and adds a custom target
# that builds it: <name>, or by default "zip_" followed by the archive's file name with every
# character other than letters, digits and "_" replaced by "_" ("odd names.zip" gives
# zip_odd_names_zip). A test depends on the archive with add_dependencies(<test> <name>).
#
# One member per line of <listfile>: the member name exactly as to store, a TAB, then the source
# file (relative paths are taken from the list's folder) or nothing for a folder member;
# optionally a TAB and the Windows attributes in hexadecimal (default 20, with 01 added when the
# source is not writable; 10 for a folder member), and a TAB and the times as Unix seconds
# "modification[,access[,creation]]". CORRUPT damages the data of that member after packing, so
# that its extraction fails with an inflate or CRC error while the archive still opens.
# CUT_DIRECTORY ends the central directory after its first <keep> entries while the archive still
# counts every member, as a damaged archive would. TIME
# stamps every member whose times the list does not name with one time (default: the payload's
# fixed time, 1573549200, which is 2019-11-12 09:00:00 UTC); TIME FILE_TIMES keeps the sources'
# own times. Relative paths: OUTPUT
# below the current binary folder, LIST below the current source folder.
#
#   add_zip_archive_command(OUTPUT <zip> [TREE <folder>] [LIST <listfile>] [CORRUPT <member>...]
#                           [CUT_DIRECTORY <keep>] [TIME <unix-seconds>|FILE_TIMES]
#                           [DEPENDS <file-or-target>...])
#
# The same rule without a target of its own, also for whole trees: every folder and file below
# <folder>, members of <listfile> replacing or joining them, all sorted by name. The caller puts
# <zip> into one target's DEPENDS.

include_guard(GLOBAL)

set(PAYLOAD_FIXED_TIME 1573549200 CACHE INTERNAL "The time stamped on reproducible archives")

function(add_zip_archive_command)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "OUTPUT;TREE;LIST;TIME;CUT_DIRECTORY"
                        "CORRUPT;DEPENDS")
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_OUTPUT OR NOT (ARG_TREE OR ARG_LIST))
    message(FATAL_ERROR "add_zip_archive_command(OUTPUT <zip> [TREE <folder>] [LIST <listfile>] "
                        "[CORRUPT <member>...] [CUT_DIRECTORY <keep>] [TIME <seconds>|FILE_TIMES] "
                        "[DEPENDS ...])")
  endif()
  get_property(packer GLOBAL PROPERTY PAYLOAD_PACKER)
  if(NOT packer OR NOT TARGET payload_packer)
    message(FATAL_ERROR "add_zip_archive: the payload packer is not defined yet")
  endif()

  cmake_path(ABSOLUTE_PATH ARG_OUTPUT BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
             NORMALIZE OUTPUT_VARIABLE output)
  cmake_path(GET output PARENT_PATH output_dir)
  set(arguments)
  set(inputs ${ARG_DEPENDS})

  if(NOT DEFINED ARG_TIME)
    set(ARG_TIME ${PAYLOAD_FIXED_TIME})
  endif()
  if(NOT ARG_TIME STREQUAL "FILE_TIMES")
    if(NOT ARG_TIME MATCHES "^-?[0-9]+$")
      message(FATAL_ERROR "add_zip_archive: TIME must be Unix seconds or FILE_TIMES: ${ARG_TIME}")
    endif()
    list(APPEND arguments --time ${ARG_TIME})
  endif()

  if(ARG_TREE)
    cmake_path(ABSOLUTE_PATH ARG_TREE BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
               NORMALIZE OUTPUT_VARIABLE tree)
    if(NOT IS_DIRECTORY "${tree}")
      message(FATAL_ERROR "add_zip_archive: not a folder: ${tree}")
    endif()
    # Folders are inputs too, so that renaming or removing an entry packs again.
    file(GLOB_RECURSE tree_entries CONFIGURE_DEPENDS LIST_DIRECTORIES true "${tree}/*")
    list(APPEND inputs "${tree}" ${tree_entries})
    list(APPEND arguments --tree "${tree}")
  endif()

  if(ARG_LIST)
    cmake_path(ABSOLUTE_PATH ARG_LIST BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
               NORMALIZE OUTPUT_VARIABLE list_file)
    list(APPEND inputs "${list_file}")
    list(APPEND arguments --list "${list_file}")
    # A list that exists now names its sources now; one generated later is only an input itself.
    # Editing a list of the source tree configures again, to take up its new sources.
    if(EXISTS "${list_file}")
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${list_file}" NORMALIZE generated)
      if(NOT generated)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list_file}")
      endif()
      cmake_path(GET list_file PARENT_PATH list_dir)
      # Characters that CMake lists treat specially are masked; a source path with one of them
      # is then left out of the inputs rather than misread.
      file(READ "${list_file}" content)
      string(ASCII 31 mask)
      string(REGEX REPLACE "[][;]" "${mask}" content "${content}")
      string(REPLACE "\r" "" content "${content}")
      string(REPLACE "\n" ";" lines "${content}")
      foreach(line IN LISTS lines)
        string(REPLACE "\t" ";" fields "${line}")
        list(LENGTH fields count)
        if(count GREATER 1)
          list(GET fields 1 source)
          string(FIND "${source}" "${mask}" masked)
          if(NOT source STREQUAL "" AND masked EQUAL -1)
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${list_dir}" OUTPUT_VARIABLE source)
            list(APPEND inputs "${source}")
          endif()
        endif()
      endforeach()
    endif()
  endif()

  foreach(member IN LISTS ARG_CORRUPT)
    list(APPEND arguments --corrupt "${member}")
  endforeach()
  if(DEFINED ARG_CUT_DIRECTORY)
    if(NOT ARG_CUT_DIRECTORY MATCHES "^[0-9]+$")
      message(FATAL_ERROR "add_zip_archive: CUT_DIRECTORY needs a number of entries")
    endif()
    list(APPEND arguments --cut-directory ${ARG_CUT_DIRECTORY})
  endif()

  cmake_path(GET output FILENAME output_name)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${output_dir}"
    COMMAND "${packer}" ${arguments} "${output}"
    DEPENDS payload_packer "${packer}" ${inputs}
    COMMENT "Packing ${output_name}"
    VERBATIM)
endfunction()

function(add_zip_archive)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "OUTPUT;LIST;TIME;TARGET;CUT_DIRECTORY" "CORRUPT")
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_OUTPUT OR NOT ARG_LIST)
    message(FATAL_ERROR "add_zip_archive(OUTPUT <zip> LIST <listfile> [CORRUPT <member>...] "
                        "[CUT_DIRECTORY <keep>] [TIME <seconds>|FILE_TIMES] [TARGET <name>])")
  endif()
  set(time_argument)
  if(DEFINED ARG_TIME)
    set(time_argument TIME "${ARG_TIME}")
  endif()
  set(cut_argument)
  if(DEFINED ARG_CUT_DIRECTORY)
    set(cut_argument CUT_DIRECTORY "${ARG_CUT_DIRECTORY}")
  endif()
  add_zip_archive_command(OUTPUT "${ARG_OUTPUT}" LIST "${ARG_LIST}" CORRUPT ${ARG_CORRUPT}
                          ${cut_argument} ${time_argument})

  cmake_path(ABSOLUTE_PATH ARG_OUTPUT BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
             NORMALIZE OUTPUT_VARIABLE output)
  if(ARG_TARGET)
    set(target "${ARG_TARGET}")
  else()
    cmake_path(GET output FILENAME name)
    string(MAKE_C_IDENTIFIER "zip_${name}" target)
  endif()
  add_custom_target(${target} DEPENDS "${output}")
endfunction()
