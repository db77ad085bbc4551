# merovantv-demo split over processes: a backend whose replies name content servers running elsewhere
# (--server-url), and servers that agree with it on the live pieces' names (--start-id).
mrv_add_test(NAME demo_placement SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_placement.cpp
             LIBS mrv_test_content TIMEOUT 180 LABELS integration)
add_dependencies(demo_placement merovantv-demo)
