# Install rules and the Debian package (cpack -G DEB, or the target `package`).
#
# The programs look for their models and data files in their own folder (the build lays them out
# beside the binaries), so the install keeps that layout in one private folder,
# /usr/lib/quorvinocr: both programs, the OCR and voice-activity models, the language table and the
# private libraries they load (ONNX Runtime, whisper.cpp with ggml), found through the programs'
# own run path ($ORIGIN). /usr/bin holds links to the programs; the system resolves a link to the
# program's real folder. The desktop entry, the project file's MIME type, the icon and the
# AppStream metadata go where the desktop looks for them.

set(QUORVIN_INSTALL_DIR lib/quorvinocr)
set(QUORVIN_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(QUORVIN_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${QUORVIN_PACKAGING_OUT})

# The programs and their run path to the private libraries beside them.
set_target_properties(QuorvinOCR quorvinocr-cli PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS QuorvinOCR quorvinocr-cli RUNTIME DESTINATION ${QUORVIN_INSTALL_DIR})

# What the programs expect in their folder (as app/'s program_data lays it out in the build).
install(DIRECTORY ${QUORVIN_MODELS_DIR}/ppocr_v4/ DESTINATION ${QUORVIN_INSTALL_DIR}/ppOCRModel
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ PATTERN ".*" EXCLUDE)
install(DIRECTORY ${QUORVIN_MODELS_DIR}/silerovad/ DESTINATION ${QUORVIN_INSTALL_DIR}/models/silerovad
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ PATTERN ".*" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/resources/al_language_info.json DESTINATION ${QUORVIN_INSTALL_DIR})

# The private libraries, each under its soname (the name the loader asks for), stripped of their
# symbol tables as the programs are (CPack strips only the targets it builds itself).
set(_private_libraries)
function(quorvin_install_private_library path)
  get_filename_component(real "${path}" REALPATH)
  get_filename_component(soname "${path}" NAME)
  set(stripped ${QUORVIN_PACKAGING_OUT}/lib/${soname})
  add_custom_command(OUTPUT ${stripped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVIN_PACKAGING_OUT}/lib
    COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${stripped} ${real}
    DEPENDS ${real})
  set(_private_libraries ${_private_libraries} ${stripped} PARENT_SCOPE)
  install(FILES ${stripped} DESTINATION ${QUORVIN_INSTALL_DIR})
endfunction()
quorvin_install_private_library("${QUORVIN_ORT_ROOT}/lib/libonnxruntime.so.1")
foreach(lib libwhisper.so.1 libggml.so.0 libggml-base.so.0 libggml-cpu.so.0)
  quorvin_install_private_library("${QUORVIN_WHISPER_ROOT}/lib/${lib}")
endforeach()

# Commands on the path.
file(CREATE_LINK ../lib/quorvinocr/QuorvinOCR ${QUORVIN_PACKAGING_OUT}/quorvinocr SYMBOLIC)
file(CREATE_LINK ../lib/quorvinocr/quorvinocr-cli ${QUORVIN_PACKAGING_OUT}/quorvinocr-cli SYMBOLIC)
install(FILES ${QUORVIN_PACKAGING_OUT}/quorvinocr ${QUORVIN_PACKAGING_OUT}/quorvinocr-cli DESTINATION bin)

# The desktop's files.
install(FILES ${QUORVIN_PACKAGING_DIR}/com.orvalle.QuorvinOCR.desktop DESTINATION share/applications)
install(FILES ${QUORVIN_PACKAGING_DIR}/quorvinocr-mime.xml DESTINATION share/mime/packages RENAME quorvinocr.xml)
install(FILES ${CMAKE_SOURCE_DIR}/resources/image/quorvinocr-150.png DESTINATION share/pixmaps RENAME quorvinocr.png)
configure_file(${QUORVIN_PACKAGING_DIR}/com.orvalle.QuorvinOCR.metainfo.xml
               ${QUORVIN_PACKAGING_OUT}/com.orvalle.QuorvinOCR.metainfo.xml @ONLY)
install(FILES ${QUORVIN_PACKAGING_OUT}/com.orvalle.QuorvinOCR.metainfo.xml DESTINATION share/metainfo)

# The package's documents: its copyright and its change log (compressed, without a time stamp).
configure_file(${QUORVIN_PACKAGING_DIR}/changelog ${QUORVIN_PACKAGING_OUT}/changelog @ONLY)
add_custom_command(OUTPUT ${QUORVIN_PACKAGING_OUT}/changelog.gz
  COMMAND gzip -9nc ${QUORVIN_PACKAGING_OUT}/changelog > ${QUORVIN_PACKAGING_OUT}/changelog.gz
  DEPENDS ${QUORVIN_PACKAGING_OUT}/changelog)
add_custom_target(package_documents ALL DEPENDS ${QUORVIN_PACKAGING_OUT}/changelog.gz ${_private_libraries})
install(FILES ${QUORVIN_PACKAGING_DIR}/copyright ${QUORVIN_PACKAGING_OUT}/changelog.gz DESTINATION share/doc/quorvinocr)
# ONNX Runtime is the upstream's own build, which carries its own copies of curl and mbedtls.
install(FILES ${QUORVIN_PACKAGING_DIR}/lintian-overrides DESTINATION share/lintian/overrides RENAME quorvinocr)

# The Debian package: quorvinocr_<version>_amd64.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvinocr)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Orvalle)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME quorvinocr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "QuorvinOCR maintainers <packages@orvalle.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUORVIN_SITE_BASE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns video subtitles into an editable, timed subtitle list")
# The synopsis is the summary; the description its body.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "QuorvinOCR reads subtitles burnt into videos by optical character recognition,
or makes them from the sound track by speech recognition, and exports them as
SRT or plain text. The package holds the window program (quorvinocr), the
command line program (quorvinocr-cli), the OCR and voice-activity models and
the recognition libraries they load.")
# The libraries the programs link come from the system's packages (dpkg-shlibdeps); the private
# ones are found beside the programs. Plugins and data that are loaded at run time, not linked:
# the window's display plugin, the media player's backend, the text recogniser's English data.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav, tesseract-ocr-eng")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
