# The on-demand player against merovantv-demo (real HTTP on loopback, real time, headless engine).
add_library(mrv_test_midiaviewing STATIC ${CMAKE_CURRENT_LIST_DIR}/midia_viewing.cpp
            ${CMAKE_CURRENT_LIST_DIR}/midia_viewing.h)
target_link_libraries(mrv_test_midiaviewing PUBLIC mrv_test_content mrv_components Qt6::Test)
target_include_directories(mrv_test_midiaviewing PUBLIC ${CMAKE_CURRENT_LIST_DIR})
foreach(test player_midia player_midia_faults player_midia_long player_midia_endless player_midia_storm)
    mrv_add_test(NAME ${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp LIBS mrv_test_midiaviewing
                 TIMEOUT 240 LABELS integration)
    add_dependencies(${test} merovantv-demo merovantv-tool)
endforeach()
