# cmake --install puts the client, its desktop entry (the handler of merovantv: links) and its icon
# where the desktop looks for them. Run as: cmake -DBUILD_DIR=... -DPREFIX=... -P check_install.cmake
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
file(REMOVE_RECURSE ${PREFIX})
