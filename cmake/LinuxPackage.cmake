# What a desktop needs beside the program (its entry, icons, AppStream data,
# the licences of what is compiled in), and the Debian package made from the
# installed tree with CPack (scripts/package-linux.sh), and an RPM of the
# same files, units, polkit action and scriptlets. The packages are packed
# from the build the tests ran on; the .deb's library dependencies come from
# dpkg-shlibdeps, the RPM's from rpmbuild's own reading of the programs.

set(_linux ${PROJECT_SOURCE_DIR}/packaging/linux)
set(_doc ${CMAKE_INSTALL_DATADIR}/doc/brontavia)

install(FILES ${_linux}/org.brontavia.Brontavia.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The changelog, the AppStream release and the manual page carry the
# project's version and release date.
execute_process(COMMAND date -u -R -d "${BRONTAVIA_RELEASE_DATE} 12:00:00 UTC"
                OUTPUT_VARIABLE BRONTAVIA_RELEASE_STAMP OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${_linux}/org.brontavia.Brontavia.metainfo.xml.in ${CMAKE_BINARY_DIR}/org.brontavia.Brontavia.metainfo.xml
               @ONLY)
configure_file(${_linux}/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
configure_file(${_linux}/brontavia.1.in ${CMAKE_BINARY_DIR}/brontavia.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/org.brontavia.Brontavia.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_linux}/brontavia.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME org.brontavia.Brontavia.svg)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES ${_linux}/icons/brontavia-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME org.brontavia.Brontavia.png)
endforeach()

# Debian's documentation folder: the copyright file, the changelog
# (compressed as Debian wants it) and the licences of the fonts and icons.
set(_changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${_changelog}
                   COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/changelog > ${_changelog}
                   DEPENDS ${CMAKE_BINARY_DIR}/changelog)
add_custom_target(brontavia_changelog ALL DEPENDS ${_changelog})
install(FILES ${_linux}/copyright ${_changelog} DESTINATION ${_doc})
install(FILES ${_linux}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME brontavia)
set(_manual ${CMAKE_BINARY_DIR}/brontavia.1.gz)
add_custom_command(OUTPUT ${_manual}
                   COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/brontavia.1 > ${_manual}
                   DEPENDS ${CMAKE_BINARY_DIR}/brontavia.1)
add_custom_target(brontavia_manual ALL DEPENDS ${_manual})
install(FILES ${_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/assets/fonts/LICENSE-Poppins.txt ${PROJECT_SOURCE_DIR}/assets/fonts/LICENSE-Inter.txt
        DESTINATION ${_doc})
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/LICENSE.txt DESTINATION ${_doc} RENAME LICENSE-material-icons.txt)

set(CPACK_GENERATOR DEB RPM)
set(CPACK_PACKAGE_NAME brontavia)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Brontavia <packages@brontavia.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of the Brontavia VPN")
set(CPACK_PACKAGE_DESCRIPTION "The desktop client of the Brontavia VPN service: a location catalogue
with latency and favorites, one button that connects over WireGuard, and a
kill switch that lets nothing out beside the tunnel but DHCP, IPv6 neighbour
discovery and, during a location change, the next server's provisioning;
what the machine routes for containers and virtual machines goes through the
tunnel too. The tunnel is raised by a small root service on a socket,
which asks polkit about each caller.")
set(CPACK_DEBIAN_FILE_NAME brontavia_${PROJECT_VERSION}_amd64.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://brontavia.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the tunnel needs at run time besides the libraries: wg-quick and wg,
# nft for the kill switch, polkit to tell who may change the tunnel, and a resolvconf provider
# for wg-quick's DNS. wireguard-go only where the kernel has no WireGuard.
# qt6-qpa-plugins: the window's platform plugins (X11, Wayland).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, wireguard-tools, nftables, polkitd, iproute2, openresolv | resolvconf | systemd-resolved")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wireguard-go")
# The sign-in is kept in the desktop's Secret Service; QtKeychain reaches it
# through libsecret, which it loads when it runs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsecret-1-0, gnome-keyring | libkf5wallet-bin | keepassxc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${_linux}/postinst;${_linux}/prerm;${_linux}/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Brontavia;ALL;/")

# The RPM: brontavia-<version>-1.x86_64.rpm, with Fedora's names for what
# the tunnel needs. Its programs are the ones built here, against Debian 12's
# Qt 6.4 and glibc 2.36: rpmbuild requires those libraries by their sonames
# and symbol versions, which current Fedora's newer ones provide. Fedora's
# kernels have WireGuard, so there is no wireguard-go to suggest; QtKeychain
# is linked with libsecret there.
set(_rpm ${_linux}/rpm)
execute_process(COMMAND env LC_ALL=C date -u "+%a %b %d %Y" -d "${BRONTAVIA_RELEASE_DATE} 12:00:00 UTC"
                OUTPUT_VARIABLE BRONTAVIA_RELEASE_RPM_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${_rpm}/changelog.in ${CMAKE_BINARY_DIR}/rpm-changelog @ONLY)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_ARCHITECTURE x86_64)
set(CPACK_RPM_PACKAGE_SUMMARY "Desktop VPN client over WireGuard, with a kill switch")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_LICENSE "LicenseRef-Proprietary")
set(CPACK_RPM_PACKAGE_GROUP "Applications/Internet")
set(CPACK_RPM_PACKAGE_VENDOR "Brontavia")
set(CPACK_RPM_PACKAGE_URL "https://brontavia.org/")
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${CPACK_PACKAGE_CONTACT}")
set(CPACK_RPM_PACKAGE_REQUIRES
    "qt6-qtbase-gui, wireguard-tools, nftables, polkit, iproute, (systemd-resolved or openresolv)")
set(CPACK_RPM_PACKAGE_SUGGESTS "(gnome-keyring or kwalletd6 or keepassxc)")
# The scriptlets call systemctl.
set(CPACK_RPM_PACKAGE_REQUIRES_POST systemd)
set(CPACK_RPM_PACKAGE_REQUIRES_PREUN systemd)
set(CPACK_RPM_PACKAGE_REQUIRES_POSTUN systemd)
set(CPACK_RPM_POST_INSTALL_SCRIPT_FILE ${_rpm}/post)
set(CPACK_RPM_PRE_UNINSTALL_SCRIPT_FILE ${_rpm}/preun)
set(CPACK_RPM_POST_UNINSTALL_SCRIPT_FILE ${_rpm}/postun)
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_BINARY_DIR}/rpm-changelog)
set(CPACK_RPM_COMPRESSION_TYPE xz)
# Folders the system's own packages own (filesystem, systemd, polkit,
# hicolor-icon-theme): the package owns only its own.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/libexec /usr/lib/systemd /usr/lib/systemd/system /usr/share/polkit-1 /usr/share/polkit-1/actions
    /usr/share/metainfo /usr/share/applications /usr/share/man /usr/share/man/man1 /usr/share/icons /usr/share/icons/hicolor
    /usr/share/icons/hicolor/scalable /usr/share/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256 512)
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/icons/hicolor/${size}x${size}
       /usr/share/icons/hicolor/${size}x${size}/apps)
endforeach()
set(CPACK_PRE_BUILD_SCRIPTS ${_rpm}/staging.cmake)
include(CPack)
