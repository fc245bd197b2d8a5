# The repository tests run against real cache files and the stand-in service.
set(REPOSITORY_TEST_PEERS ${PROJECT_SOURCE_DIR}/tests/peers/devserver_process.cpp)

foreach(test IN ITEMS tst_user_repository tst_friendship_repository tst_games_repository tst_match_repository tst_chat_message_repository
    tst_notification_repository tst_repository_manager tst_direct_chat_list)
  quorvane_test(${test} PRIVATE_SESSION SOURCES ${test}.cpp repository_test_support.h ${REPOSITORY_TEST_PEERS}
    DEPENDS quorvane_cache Qt6::Network ENVIRONMENT TZ=Asia/Kathmandu TIMEOUT 180)
endforeach()

quorvane_test(tst_companion_converters SOURCES tst_companion_converters.cpp DEPENDS quorvane_cache
  ENVIRONMENT TZ=America/New_York)

