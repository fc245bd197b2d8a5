# Runs qmllint over every QML file of src/ui with the build's modules on the
# import path; any warning of the project's .qmllint.ini fails the test. The
# modules' generated resource lists tell qmllint where each file sits in its
# module, so a file kept in a folder of its own still sees the types beside it.
file(GLOB_RECURSE qml_files "${SOURCE_DIR}/src/ui/*.qml")
file(GLOB_RECURSE resource_files "${BUILD_DIR}/src/ui/*.qrc")
set(resources "")
foreach(resource_file IN LISTS resource_files)
  list(APPEND resources --resource "${resource_file}")
endforeach()
execute_process(
  COMMAND "${QMLLINT}" -I "${BUILD_DIR}/qml" ${resources} ${qml_files}
  WORKING_DIRECTORY "${SOURCE_DIR}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "qmllint found problems")
endif()
