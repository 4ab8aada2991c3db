# Run by cpack once it has made the package: makes the .deb again with
# dpkg-deb, from the same staging tree and control files, so that building
# the same source always gives the same bytes. dpkg-deb sorts the members,
# gives them to root/root, writes the ar headers with SOURCE_DATE_EPOCH and
# compresses with xz; this script sets every file time in the tree to that
# time and leaves nothing to the umask or the file system.
#
# Reads CPACK_TEMPORARY_DIRECTORY (CPack's staging tree, with the control
# files beside usr/), CPACK_PACKAGE_FILES (the .deb to replace) and
# CPACK_ORVANTA_SOURCE_DATE_EPOCH.

set(stage ${CPACK_TEMPORARY_DIRECTORY})
set(epoch ${CPACK_ORVANTA_SOURCE_DATE_EPOCH})
list(LENGTH CPACK_PACKAGE_FILES package_count)
if(NOT package_count EQUAL 1 OR NOT EXISTS ${stage}/control OR NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "dpkg_deb.cmake: expected one package, a staging tree with its control "
                      "file and a time stamp; got '${CPACK_PACKAGE_FILES}', '${stage}', '${epoch}'")
endif()

# The tree dpkg-deb reads: the installed files, and DEBIAN/ with the
# control files CPack wrote.
set(root ${stage}.dpkg-deb)
file(REMOVE_RECURSE ${root})
file(MAKE_DIRECTORY ${root}/DEBIAN)
file(GLOB staged LIST_DIRECTORIES true RELATIVE ${stage} ${stage}/*)
foreach(entry IN LISTS staged)
  if(IS_DIRECTORY ${stage}/${entry})
    file(COPY ${stage}/${entry} DESTINATION ${root})
  elseif(entry MATCHES "^(control|md5sums|conffiles|shlibs|triggers|preinst|postinst|prerm|postrm)$")
    file(COPY ${stage}/${entry} DESTINATION ${root}/DEBIAN)
  endif()
endforeach()

# Installed-Size as dpkg-gencontrol counts it: each regular file and
# symbolic link rounded up to whole KiB, one KiB for anything else. CPack
# adds up the sizes that the file system reports for directories, which
# differ from one file system to another.
file(GLOB_RECURSE data_entries LIST_DIRECTORIES true ${root}/*)
set(installed_kib 0)
foreach(entry IN LISTS data_entries)
  string(FIND "${entry}/" "${root}/DEBIAN/" at)
  if(at EQUAL 0)
    continue()
  endif()
  if(IS_SYMLINK ${entry})
    file(READ_SYMLINK ${entry} target)
    string(LENGTH "${target}" size)
  elseif(IS_DIRECTORY ${entry})
    set(size 1)
  else()
    file(SIZE ${entry} size)
  endif()
  math(EXPR installed_kib "${installed_kib} + (${size} + 1023) / 1024")
endforeach()
file(READ ${root}/DEBIAN/control control)
string(REGEX REPLACE "(^|\n)Installed-Size: [0-9]+\n" "\\1Installed-Size: ${installed_kib}\n"
       control "${control}")
if(NOT control MATCHES "(^|\n)Installed-Size: ${installed_kib}\n")
  message(FATAL_ERROR "dpkg_deb.cmake: no Installed-Size field in ${stage}/control")
endif()
file(WRITE ${root}/DEBIAN/control "${control}")

# Modes and times that depend on nothing but the package: directories and
# control files as Debian wants them, the installed files keeping the modes
# their install rules gave them.
execute_process(
  COMMAND find ${root} -type d -exec chmod 0755 {} +
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND find ${root}/DEBIAN -type f ( -name control -o -name md5sums -o -name conffiles
                                        -o -name shlibs -o -name triggers ) -exec chmod 0644 {} +
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND find ${root} -exec touch --no-dereference --date=@${epoch} {} +
  COMMAND_ERROR_IS_FATAL ANY)

# One compressor thread: the same compressed bytes whatever the machine's
# number of processors.
file(REMOVE ${CPACK_PACKAGE_FILES})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
          dpkg-deb --root-owner-group -Zxz --threads-max=1 --build ${root} ${CPACK_PACKAGE_FILES}
  OUTPUT_QUIET
  COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${root})
