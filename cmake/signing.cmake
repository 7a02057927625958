# Authenticode signing of the shipped programs with osslsigncode, for a release.
#
# LUMIVANE_SIGN_CERTIFICATE names the PKCS#12 file of the signing certificate (scripts/build takes
# it from the environment variable of the same name). Empty, the default, signs nothing, and the
# programs are the same as without this file. LUMIVANE_SIGN_TIMESTAMP_URL optionally names an
# RFC 3161 time-stamp server. The certificate's password is no part of the configuration:
# scripts/sign-executable reads it while the programs are built, from the file that
# LUMIVANE_SIGN_PASSWORD_FILE names or from LUMIVANE_SIGN_PASSWORD.
#
#   sign_after_link(<target> <description>)
#
# Signs the program of <target> in place right after it is linked, so that whatever is made from
# it later in the build (the payload archive from the uninstaller) takes the signed program.
# <description> is the signature's program name, which Windows shows when it asks for consent.

include_guard(GLOBAL)

set(LUMIVANE_SIGN_CERTIFICATE "" CACHE FILEPATH
    "PKCS#12 certificate that signs the installer and the uninstaller; empty: nothing is signed")
set(LUMIVANE_SIGN_TIMESTAMP_URL "" CACHE STRING
    "RFC 3161 time-stamp server for the signatures; empty: no time stamp")

if(LUMIVANE_SIGN_CERTIFICATE)
  cmake_path(ABSOLUTE_PATH LUMIVANE_SIGN_CERTIFICATE NORMALIZE OUTPUT_VARIABLE sign_certificate)
  if(NOT EXISTS "${sign_certificate}" OR IS_DIRECTORY "${sign_certificate}")
    message(FATAL_ERROR "The signing certificate ${sign_certificate} does not exist")
  endif()
  find_program(OSSLSIGNCODE_PROGRAM osslsigncode REQUIRED)
  message(STATUS "Signing with the certificate ${sign_certificate}")
else()
  set(sign_certificate "")
endif()

# Changed settings link the programs again, so that each is signed, or left unsigned, as the
# settings say.
set(sign_settings_file "${CMAKE_BINARY_DIR}/signing-settings.txt")
set(sign_settings
    "certificate: ${sign_certificate}\ntime-stamp server: ${LUMIVANE_SIGN_TIMESTAMP_URL}\n")
set(previous_settings "")
if(EXISTS "${sign_settings_file}")
  file(READ "${sign_settings_file}" previous_settings)
endif()
if(NOT previous_settings STREQUAL sign_settings)
  file(WRITE "${sign_settings_file}" "${sign_settings}")
endif()

function(sign_after_link target description)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${sign_settings_file}")
  if(NOT sign_certificate)
    return()
  endif()
  # A renewed certificate in the same file signs again too.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${sign_certificate}")
  set(timestamp)
  if(LUMIVANE_SIGN_TIMESTAMP_URL)
    set(timestamp --timestamp "${LUMIVANE_SIGN_TIMESTAMP_URL}")
  endif()
  add_custom_command(
    TARGET ${target} POST_BUILD
    COMMAND "${PROJECT_SOURCE_DIR}/scripts/sign-executable" --certificate "${sign_certificate}"
            ${timestamp} --description "${description}" --osslsigncode "${OSSLSIGNCODE_PROGRAM}"
            "$<TARGET_FILE:${target}>"
    COMMENT "Signing ${description}"
    VERBATIM)
endfunction()
