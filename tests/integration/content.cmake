# The content servers' tests: real HTTP against merovantv-demo, whose media the content tests share in
# the build folder (made by the first of them to start).
add_library(mrv_test_content STATIC ${CMAKE_CURRENT_LIST_DIR}/content_demo.cpp ${CMAKE_CURRENT_LIST_DIR}/content_demo.h
            ${CMAKE_CURRENT_LIST_DIR}/content_pieces.cpp ${CMAKE_CURRENT_LIST_DIR}/content_pieces.h)
target_link_libraries(mrv_test_content PUBLIC mrv_test_demoprocess mrv_player mrv_comm mrv_media Qt6::Network Qt6::Xml)

set(content_test_libs mrv_test_content mrv_mediaprobe)

# The live clock alone, on its own arithmetic (no service).
mrv_add_test(NAME content_liveclock SOURCES ${CMAKE_CURRENT_LIST_DIR}/content_liveclock.cpp LIBS mrv_demo)
mrv_add_test(NAME content_livepieces SOURCES ${CMAKE_CURRENT_LIST_DIR}/content_livepieces.cpp
             LIBS ${content_test_libs} TIMEOUT 300)
mrv_add_test(NAME content_faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/content_faults.cpp
             LIBS ${content_test_libs} TIMEOUT 300)
mrv_add_test(NAME content_conversion SOURCES ${CMAKE_CURRENT_LIST_DIR}/content_conversion.cpp
             LIBS ${content_test_libs} TIMEOUT 300)
# Bounded (a minute of load), loopback only, still part of every ctest run.
mrv_add_test(NAME content_load SOURCES ${CMAKE_CURRENT_LIST_DIR}/content_load.cpp
             LIBS ${content_test_libs} TIMEOUT 240 LABELS load)
foreach(test content_livepieces content_faults content_conversion content_load)
    add_dependencies(${test} merovantv-demo)
endforeach()
