# `cmake --install`: the program, the stand-in server and its systemd unit, the desktop entry (with the tovrik URL
# scheme), the icon, the AppStream metainfo and the compiled translations, in the GNU layout. The
# same layout, installed under a version folder, is what scripts/package.sh ships to the updater.
include(GNUInstallDirs)

install(TARGETS tovrik tovrik-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A helper the program starts itself, not a command: the GNU layout's folder for helpers. The program
# finds it there relative to its own folder, so the install prefix can move.
install(TARGETS tovrik-clipboard-keeper RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tovrik)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/app.tovrik.Tovrik.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/app.tovrik.Tovrik.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/app.tovrik.Tovrik.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The PNG sizes are drawn from the SVG at build time, into the build folder.
set(TOVRIK_ICON_SIZES 16 22 24 32 48 64 128 256 512)
add_executable(tovrik_render_icon ${CMAKE_SOURCE_DIR}/packaging/icons/render_icon.cpp)
target_link_libraries(tovrik_render_icon PRIVATE Qt6::Gui Qt6::Svg)
set(icon_svg ${CMAKE_SOURCE_DIR}/packaging/icons/app.tovrik.Tovrik.svg)
set(icon_folder ${CMAKE_BINARY_DIR}/icons/hicolor)
set(icon_pngs)
foreach(size IN LISTS TOVRIK_ICON_SIZES)
    list(APPEND icon_pngs ${icon_folder}/${size}x${size}/apps/app.tovrik.Tovrik.png)
endforeach()
add_custom_command(OUTPUT ${icon_pngs}
                   COMMAND tovrik_render_icon ${icon_svg} ${icon_folder} ${TOVRIK_ICON_SIZES}
                   DEPENDS tovrik_render_icon ${icon_svg}
                   COMMENT "Drawing the application icon's PNG sizes")
add_custom_target(tovrik_icons ALL DEPENDS ${icon_pngs})
install(DIRECTORY ${icon_folder}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
# The program reads its translations from its own resources; the compiled tables are installed too,
# for translators and tools that look for them on disk.
install(FILES ${CMAKE_BINARY_DIR}/Tovrik/Tovrik_en.qm ${CMAKE_BINARY_DIR}/TovrikCore/TovrikCore_en.qm
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tovrik/translations OPTIONAL)
# The server's system service, started from where the server is installed.
file(READ ${CMAKE_SOURCE_DIR}/packaging/tovrik-server.service tovrik_server_unit)
string(REPLACE "ExecStart=/usr/bin/tovrik-server" "ExecStart=${CMAKE_INSTALL_FULL_BINDIR}/tovrik-server"
       tovrik_server_unit "${tovrik_server_unit}")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/tovrik-server.service "${tovrik_server_unit}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/tovrik-server.service)
install(FILES ${CMAKE_BINARY_DIR}/packaging/tovrik-server.service DESTINATION lib/systemd/system)
