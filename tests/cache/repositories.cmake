# The repository tests run against real cache files and the stand-in service.
set(REPOSITORY_TEST_PEERS ${PROJECT_SOURCE_DIR}/tests/peers/devserver_process.cpp)

foreach(test IN ITEMS tst_user_repository)
  quorvane_test(${test} SOURCES ${test}.cpp repository_test_support.h ${REPOSITORY_TEST_PEERS}
    DEPENDS quorvane_cache Qt6::Network ENVIRONMENT TZ=Asia/Kathmandu TIMEOUT 180)
endforeach()
