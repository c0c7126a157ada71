# Read by cpack before it makes each package. A Debian package's library dependencies are read from the
# program by dpkg-shlibdeps (Debian's dpkg-dev), and cpack finds the program with `file`: without
# dpkg-shlibdeps cpack would make a package with no Depends at all and say nothing, so it stops here instead.
cmake_policy(SET CMP0109 NEW)  # a tool counts only where it can be run
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  find_program(NUMORA_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(NUMORA_FILE file)
  set(numora_missing "")
  if(NOT NUMORA_DPKG_SHLIBDEPS)
    list(APPEND numora_missing "dpkg-shlibdeps (package dpkg-dev)")
  endif()
  if(NOT NUMORA_FILE)
    list(APPEND numora_missing "file (package file)")
  endif()
  if(numora_missing)
    list(LENGTH numora_missing numora_missing_count)
    list(JOIN numora_missing " and " numora_missing_text)
    if(numora_missing_count GREATER 1)
      string(APPEND numora_missing_text " are")
    else()
      string(APPEND numora_missing_text " is")
    endif()
    message(FATAL_ERROR "No Debian package made: its dependencies are read from the program with dpkg-shlibdeps "
                        "and file, and ${numora_missing_text} missing. Install them first: "
                        "apt-get install dpkg-dev file")
  endif()
endif()
