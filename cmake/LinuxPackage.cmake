# What a desktop needs beside the program (its entry, icons, AppStream data,
# the licences of what is compiled in), and the Debian package made from the
# installed tree with CPack (scripts/package-linux.sh). The package is packed
# from the build the tests ran on; its dependencies come from dpkg-shlibdeps.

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
# The command line's completion, where bash-completion looks for it.
install(FILES ${_linux}/brontavia.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME brontavia)
install(FILES ${PROJECT_SOURCE_DIR}/assets/fonts/LICENSE-Poppins.txt ${PROJECT_SOURCE_DIR}/assets/fonts/LICENSE-Inter.txt
        DESTINATION ${_doc})
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/LICENSE.txt DESTINATION ${_doc} RENAME LICENSE-material-icons.txt)

set(CPACK_GENERATOR DEB)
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
set(CPACK_PACKAGE_FILE_NAME brontavia_${PROJECT_VERSION}_amd64)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://brontavia.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the tunnel needs at run time besides the libraries: wg-quick and wg,
# nft for the kill switch, polkit to tell who may change the tunnel, and a resolvconf provider
# for wg-quick's DNS. wireguard-go only where the kernel has no WireGuard.
# qt6-qpa-plugins: the window's platform plugins (X11, Wayland);
# qt6-translations-l10n: Qt's own texts (a text field's menu, the standard
# dialogs) in the languages the window speaks.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-translations-l10n, wireguard-tools, nftables, polkitd, iproute2, openresolv | resolvconf | systemd-resolved")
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
include(CPack)
