# merovantv-demo against hostile clients (bodies past the cap, large forms and fields, slow connections),
# with the service's resident peak measured.
mrv_add_test(NAME demo_hostile SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_hostile.cpp
             LIBS mrv_comm mrv_test_demoprocess Qt6::Network Qt6::Xml ZLIB::ZLIB TIMEOUT 180 LABELS integration)
add_dependencies(demo_hostile merovantv-demo)
