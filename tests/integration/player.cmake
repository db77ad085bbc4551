# The live player against merovantv-demo in real time (the real PlayerCanal and engine, headless).
add_library(mrv_test_liveviewing STATIC ${CMAKE_CURRENT_LIST_DIR}/player_viewing.cpp
            ${CMAKE_CURRENT_LIST_DIR}/player_viewing.h ${CMAKE_CURRENT_LIST_DIR}/player_viewing_set.cpp
            ${CMAKE_CURRENT_LIST_DIR}/player_viewing_set.h)
target_link_libraries(mrv_test_liveviewing PUBLIC mrv_components mrv_test_content)
foreach(name player_live player_faults player_outage player_keepalive player_hostile)
    mrv_add_test(NAME ${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp LIBS mrv_test_liveviewing
                 TIMEOUT 240 LABELS integration)
    add_dependencies(${name} merovantv-demo merovantv-tool)
endforeach()
# Real-time viewings: alone, so that a busy machine does not starve their thirty seconds.
set_tests_properties(player_live player_faults player_outage player_hostile PROPERTIES RUN_SERIAL TRUE)
# The watch command's usage and error path (no service needed).
mrv_add_test(NAME player_tool SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_tool.cpp LIBS Qt6::Core)
add_dependencies(player_tool merovantv-tool)
