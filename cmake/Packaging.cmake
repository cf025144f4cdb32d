# The Debian package (scripts/package: `cpack -G DEB` on a release build without the test
# switches). What it installs comes from the install rules; here are the package's own files and
# its control fields.

# A native package's changelog and copyright, as Debian wants them in the documentation folder.
string(REPLACE "." "-" _release_day "${PROJECT_VERSION}")
execute_process(COMMAND date -u -R -d "${_release_day} 12:00"
    OUTPUT_VARIABLE SKELVANE_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(resources/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
# -n leaves the time stamp out, so the same sources give the same package.
execute_process(COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/debian/changelog)
set(_doc ${CMAKE_INSTALL_DATADIR}/doc/skelvane)
install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz resources/debian/copyright README.md
    DESTINATION ${_doc})
install(FILES resources/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME skelvane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skelvane)
set(CPACK_PACKAGE_VENDOR "Quillmere Group")
set(CPACK_PACKAGE_CONTACT "Quillmere Group <support@quillmere.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "send thermal-label files to label printers through CUPS")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.quillmere.com/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Folders the install creates are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary line comes from CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Skelvane is a desktop utility for shipping desks, warehouses and shops that
print labels all day. It recognises ZPL, EPL, TSPL, DPL, CPL and PDF label
files and prints them from dropped files, a watched folder, skvln:// links
and a small local HTTP/JSON web service. It can rescale ZPL between printer
resolutions and fits PDFs to the label.
.
The package also holds a label driver for CUPS queues, a command that adds a
queue with it, a systemd user unit that runs Skelvane headless on a print box,
a command that draws ZPL labels as PNG pictures (skelvane-zpl-render), and a
demo with two virtual label printers.")
# The libraries come from dpkg-shlibdeps; the rest is what Skelvane runs. lpstat and lpoptions
# (cups-client), lpr (cups-bsd) and ipptool (cups-ipp-utils) are its commands; cups-filters turns
# a PDF into the raster the label driver prints. The label pictures are drawn with Nimbus Sans
# Narrow Bold (fonts-urw-base35) and DejaVu Sans Mono Bold (fonts-dejavu-core), loaded from
# their files; zint's library comes from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "cups-client, cups-bsd, cups-ipp-utils, cups-filters, fonts-dejavu-core, fonts-urw-base35")
# A local scheduler with the driver's raster filter (rastertolabel), which the demo's private
# server uses too.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "curl")
# No maintainer scripts: the desktop and MIME databases and the icon cache are rebuilt by the
# file triggers that desktop-file-utils, shared-mime-info and the icon theme tools hold on the
# folders this package installs into.
include(CPack)
