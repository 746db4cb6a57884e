# Authenticode signing of the release's files (osslsigncode), included by package.cmake. The
# certificate comes from the environment of the build:
#
#   TALLOWIN_SIGN_CERT           a PKCS#12 file (.pfx, .p12) with the code-signing certificate and
#                                its private key; left unset, the release is unsigned and says so
#   TALLOWIN_SIGN_PASSWORD       its password
#   TALLOWIN_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamping server (optional): a time-stamped
#                                signature stays valid after the certificate expires
#
# The password reaches osslsigncode through a file only this user can read (-readpass), in a
# folder only this user can enter, removed after every use: it is on no command line and in no
# log. The environment variables are read here, never stored in the CMake cache.

# Starts signing when a certificate is given: sets TALLOWIN_SIGNING to ON or OFF.
function(tallowin_signing_begin work_dir)
  if("$ENV{TALLOWIN_SIGN_CERT}" STREQUAL "")
    set(TALLOWIN_SIGNING OFF PARENT_SCOPE)
    message(STATUS "Unsigned release: TALLOWIN_SIGN_CERT is not set (see release/signing.cmake)")
    return()
  endif()
  if(NOT EXISTS "$ENV{TALLOWIN_SIGN_CERT}")
    message(FATAL_ERROR "TALLOWIN_SIGN_CERT names no file: $ENV{TALLOWIN_SIGN_CERT}")
  endif()
  find_program(OSSLSIGNCODE osslsigncode REQUIRED)
  set(_private ${work_dir}/signing)
  file(MAKE_DIRECTORY ${_private})
  file(CHMOD ${_private} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(TALLOWIN_SIGNING ON PARENT_SCOPE)
  set(_signing_password_dir ${_private} PARENT_SCOPE)
  message(STATUS "Signing with $ENV{TALLOWIN_SIGN_CERT}")
endfunction()

# Signs a file in place; a failure removes the password file before it ends the release.
function(tallowin_sign file)
  set(_password ${_signing_password_dir}/password)
  # Made empty and closed to others first, then filled: the password is never readable by others.
  file(TOUCH ${_password})
  file(CHMOD ${_password} PERMISSIONS OWNER_READ OWNER_WRITE)
  file(WRITE ${_password} "$ENV{TALLOWIN_SIGN_PASSWORD}")
  set(_timestamp)
  if(NOT "$ENV{TALLOWIN_SIGN_TIMESTAMP_URL}" STREQUAL "")
    set(_timestamp -ts "$ENV{TALLOWIN_SIGN_TIMESTAMP_URL}")
  endif()
  execute_process(
    COMMAND ${OSSLSIGNCODE} sign -pkcs12 "$ENV{TALLOWIN_SIGN_CERT}" -readpass ${_password}
            -h sha256 -n Tallowin ${_timestamp} -in ${file} -out ${file}.signed
    RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
  file(REMOVE ${_password})
  if(NOT _result EQUAL 0)
    file(REMOVE ${file}.signed)
    message(FATAL_ERROR "signing ${file} failed (${_result}):\n${_output}")
  endif()
  file(RENAME ${file}.signed ${file})
endfunction()
