# cmake --install puts the client, its desktop entry (the handler of merovantv: links) and its icon
# where the desktop looks for them, and desktop-file-validate (VALIDATE) accepts the entry installed.
# Run as: cmake -DBUILD_DIR=... -DPREFIX=... -DVALIDATE=... -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(path bin/merovantv share/applications/merovantv.desktop share/icons/hicolor/128x128/apps/merovantv.png)
    if(NOT EXISTS ${PREFIX}/${path})
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
file(STRINGS ${PREFIX}/share/applications/merovantv.desktop entry)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=merovantv %u" "Icon=merovantv"
             "MimeType=x-scheme-handler/merovantv;")
    list(FIND entry "${line}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "the desktop entry lacks the line ${line}")
    endif()
endforeach()
if(NOT VALIDATE)
    message(FATAL_ERROR "desktop-file-validate is missing: scripts/setup installs it (desktop-file-utils)")
endif()
execute_process(COMMAND ${VALIDATE} ${PREFIX}/share/applications/merovantv.desktop
                RESULT_VARIABLE valid OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT valid EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate refuses the installed entry:\n${said}")
endif()
file(REMOVE_RECURSE ${PREFIX})
