# Runs qmllint over every QML file of src/ui with the build's modules on the
# import path; any warning of the project's .qmllint.ini fails the test.
file(GLOB_RECURSE qml_files "${SOURCE_DIR}/src/ui/*.qml")
execute_process(
  COMMAND "${QMLLINT}" -I "${BUILD_DIR}/qml" ${qml_files}
  WORKING_DIRECTORY "${SOURCE_DIR}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "qmllint found problems")
endif()
