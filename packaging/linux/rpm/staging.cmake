# Run by CPack on the installed tree before it packs it. The RPM keeps the
# .deb's files with the layout an RPM system expects: systemd's units in
# /usr/lib/systemd/system, no lintian overrides, and the changelog in the
# package's header rather than in the documentation folder.
if(CPACK_GENERATOR STREQUAL "RPM")
  set(_root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
  file(MAKE_DIRECTORY "${_root}/usr/lib/systemd")
  file(RENAME "${_root}/lib/systemd/system" "${_root}/usr/lib/systemd/system")
  file(REMOVE_RECURSE "${_root}/lib" "${_root}/usr/share/lintian")
  file(REMOVE "${_root}/usr/share/doc/brontavia/changelog.gz")
  # CPack marks what was installed to an absolute path (the units, the
  # polkit action) as configuration to keep; none of them is an
  # administrator's to edit there (they override units in /etc), so they
  # are listed as the package's plain files.
  set(CPACK_ABSOLUTE_DESTINATION_FILES "")
endif()
