# Run by cpack on the files it has installed for a package, before it packs them: every directory 0755. cpack
# makes some of them with the umask of whoever runs it, and a package's directories must not depend on that.
file(GLOB_RECURSE numora_staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(numora_path IN LISTS numora_staged)
  if(IS_DIRECTORY "${numora_path}" AND NOT IS_SYMLINK "${numora_path}")
    file(CHMOD "${numora_path}" DIRECTORY_PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
  endif()
endforeach()
