# The shipped programs import only kernel32 and the C run-time when Windows loads them; every
# other Windows library is a delay import, loaded on first use from the system folder alone
# (platform/dll_search.h). Libraries resolved at load time are searched beside the program
# first, and the program starts from folders that others can write to.
#
# Each library below gets a delay-import library made from the toolchain's import library, under
# the library's own name as a global target, so that every target_link_libraries() naming it
# links the delay-import library instead.

find_program(LUMIVANE_AS NAMES i686-w64-mingw32-as REQUIRED)
find_program(LUMIVANE_AR NAMES i686-w64-mingw32-ar REQUIRED)
find_program(LUMIVANE_NM NAMES i686-w64-mingw32-nm REQUIRED)

set(delay_import_dir "${CMAKE_BINARY_DIR}/delay_imports")
file(MAKE_DIRECTORY "${delay_import_dir}")
foreach(entry advapi32:ADVAPI32.dll comctl32:COMCTL32.dll gdi32:GDI32.dll gdiplus:gdiplus.dll
              ole32:ole32.dll oleaut32:OLEAUT32.dll rpcrt4:RPCRT4.dll shell32:SHELL32.dll
              shlwapi:SHLWAPI.dll user32:USER32.dll uxtheme:UxTheme.dll wininet:WININET.dll)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 name)
  list(GET entry 1 dll)
  find_library(import_library_${name} NAMES ${name} REQUIRED NO_CACHE)
  set(output "${delay_import_dir}/lib${name}.a")
  if(NOT EXISTS "${output}" OR "${import_library_${name}}" IS_NEWER_THAN "${output}"
     OR "${CMAKE_CURRENT_LIST_DIR}/delay_import_library.sh" IS_NEWER_THAN "${output}")
    execute_process(
      COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/delay_import_library.sh" "${LUMIVANE_AS}"
              "${LUMIVANE_AR}" "${LUMIVANE_NM}" "${import_library_${name}}" "${dll}" "${output}"
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Could not make the delay-import library of ${dll}")
    endif()
  endif()
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${output}"
                                           INTERFACE_LINK_LIBRARIES system_library)
endforeach()

# Makes |target| one of the installer's programs: it starts at ProgramStart, which restricts the
# library search before the C run-time runs.
function(use_program_start target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/app/program_start.cpp)
  target_link_options(${target} PRIVATE -Wl,--entry=_ProgramStart)
endfunction()
