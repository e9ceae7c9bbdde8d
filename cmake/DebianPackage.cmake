# Install rules for a Linux system and the Debian package made from them:
#   cpack -G DEB --config <build>/CPackConfig.cmake   ->   ferrovox_1.0.0_amd64.deb
# Destinations are relative to the prefix, /usr in the package.
set(ferrovox_artefacts "${CMAKE_BINARY_DIR}/plugin/Ferrovox_artefacts/$<CONFIG>")
set(ferrovox_packaging "${PROJECT_SOURCE_DIR}/packaging")

# Debian wants manual pages and the changelog compressed, reproducibly (no name or time inside).
set(ferrovox_compressed)
foreach(source ferrovox.1 ferrovox-render.1 changelog)
    set(compressed "${CMAKE_BINARY_DIR}/packaging/${source}.gz")
    add_custom_command(OUTPUT "${compressed}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/packaging"
        COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" "${ferrovox_packaging}/${source}" "${compressed}"
        DEPENDS "${ferrovox_packaging}/${source}"
        VERBATIM)
    list(APPEND ferrovox_compressed "${compressed}")
endforeach()
add_custom_target(ferrovox_package_files ALL DEPENDS ${ferrovox_compressed})

install(DIRECTORY "${ferrovox_artefacts}/VST3/Ferrovox.vst3" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${ferrovox_artefacts}/LV2/Ferrovox.lv2" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${FERROVOX_VST3_PRESETS_DIR}/" DESTINATION "share/vst3/presets/Ferrovox Audio/Ferrovox")
install(PROGRAMS "${ferrovox_artefacts}/Standalone/Ferrovox" DESTINATION bin RENAME ferrovox)
install(TARGETS ferrovox-render RUNTIME DESTINATION bin)
install(FILES "${CMAKE_BINARY_DIR}/packaging/ferrovox.1.gz" "${CMAKE_BINARY_DIR}/packaging/ferrovox-render.1.gz"
    DESTINATION share/man/man1)
install(FILES "${ferrovox_packaging}/ferrovox.desktop" DESTINATION share/applications)
install(FILES "${PROJECT_SOURCE_DIR}/resources/icon.png" DESTINATION share/icons/hicolor/256x256/apps RENAME ferrovox.png)
install(FILES "${ferrovox_packaging}/copyright" "${CMAKE_BINARY_DIR}/packaging/changelog.gz" DESTINATION share/doc/ferrovox)

# Released programs carry no symbols; the plug-ins and the app are not CMake targets of
# their own kind, so they are stripped here.
install(CODE "
    foreach(file lib/vst3/Ferrovox.vst3/Contents/x86_64-linux/Ferrovox.so lib/lv2/Ferrovox.lv2/libFerrovox.so bin/ferrovox bin/ferrovox-render)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment --remove-section=.note
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ferrovox)
set(CPACK_PACKAGE_VENDOR "Ferrovox Audio")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audio effect that colours sound the way a transformer does")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION "Ferrovox models an audio transformer from its physical quantities (turns,
winding resistances, leakage inductances, load, core size and the magnetic
constants of the core), or from one of six factory voicings, and runs every
sample through one fixed double-precision chain. It adds no latency.

This package holds the VST3 and LV2 plug-ins for audio workstations, with the
six voicings as presets in the host's preset menu; the stand-alone application;
and ferrovox-render, which runs audio files through the effect offline.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ferrovox Audio <packages@ferrovox.audio>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://ferrovox.audio")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
