# quorvane_layer(<name> SOURCES ... DEPENDS ...): the static library of one layer.
function(quorvane_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(quorvane_${name} STATIC ${ARG_SOURCES})
  target_include_directories(quorvane_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_compile_options(quorvane_${name} PRIVATE -Wall -Wextra)
  target_link_libraries(quorvane_${name} PUBLIC ${ARG_DEPENDS})
  quorvane_compile_in_batches(quorvane_${name})
endfunction()

# quorvane_shared_test_source(<library> SOURCE <file> DEPENDS ...): a test
# source that several tests list, compiled once into <library>; a test that
# names the file in its SOURCES links the library instead.
function(quorvane_shared_test_source library)
  cmake_parse_arguments(ARG "" "SOURCE" "DEPENDS" ${ARGN})
  cmake_path(ABSOLUTE_PATH ARG_SOURCE BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE absolute)
  add_library(${library} STATIC "${absolute}")
  target_compile_options(${library} PRIVATE -Wall -Wextra)
  target_include_directories(${library} PUBLIC "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${library} PUBLIC ${ARG_DEPENDS})
  set_property(GLOBAL PROPERTY "QUORVANE_SHARED_TEST_SOURCE:${absolute}" ${library})
endfunction()

# A test that keeps a session in the keyring, owns a name on the session bus
# (a notification server, the desktop portal, a tray's watcher) or writes the
# client's settings and cache runs in a session of its own: this command runs
# it inside a private session bus with an unlocked throw-away keyring and
# private home, runtime, data, cache and settings folders
# (scripts/test-session.sh), so such tests run side by side and take no lock.
find_program(DBUS_RUN_SESSION dbus-run-session REQUIRED)
set(QUORVANE_PRIVATE_SESSION "${DBUS_RUN_SESSION}" -- "${PROJECT_SOURCE_DIR}/scripts/test-session.sh")
# The same inside an Xvfb display of its own, which the X server numbers
# itself: runs side by side never race for one number as `xvfb-run -a` does.
set(QUORVANE_PRIVATE_DISPLAY ${QUORVANE_PRIVATE_SESSION} "${PROJECT_SOURCE_DIR}/tests/peers/private_display.sh")

# quorvane_test(<name> SOURCES ... DEPENDS ... [ENVIRONMENT k=v ...] [TIMEOUT s]
#               [ZONES <suffix>=<time zone> ...] [PRIVATE_SESSION]):
# one QtTest executable registered with CTest; with ZONES it runs once per
# time zone, as <name>_<suffix>. Tests run with the source tree's
# test data in QUORVANE_TEST_DATA and the offscreen platform; with
# PRIVATE_SESSION each run in a session of its own (QUORVANE_PRIVATE_SESSION).
# Otherwise the runs of one executable share its data and settings folders
# (they are named after it), so its zone runs take turns instead of opening
# one cache file together.
function(quorvane_test name)
  cmake_parse_arguments(ARG "PRIVATE_SESSION" "TIMEOUT" "SOURCES;DEPENDS;ENVIRONMENT;ZONES" ${ARGN})
  # A peer or fixture that many tests share is compiled once, in its own
  # library (quorvane_shared_test_source), and linked instead.
  set(own_sources "")
  foreach(source IN LISTS ARG_SOURCES)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE absolute)
    get_property(library GLOBAL PROPERTY "QUORVANE_SHARED_TEST_SOURCE:${absolute}")
    if(library)
      list(APPEND ARG_DEPENDS ${library})
    else()
      list(APPEND own_sources "${source}")
    endif()
  endforeach()
  add_executable(${name} ${own_sources})
  quorvane_share_headers(${name} test)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${PROJECT_SOURCE_DIR}/cmake/loaded_module_exports.list")
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_DEPENDS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen;QUORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUORVANE_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data;${ARG_ENVIRONMENT}")
  set(command ${name})
  if(ARG_PRIVATE_SESSION)
    set(command ${QUORVANE_PRIVATE_SESSION} $<TARGET_FILE:${name}>)
  endif()
  if(NOT ARG_ZONES)
    add_test(NAME ${name} COMMAND ${command})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${environment}")
  endif()
  foreach(zone IN LISTS ARG_ZONES)
    string(REGEX REPLACE "=.*" "" suffix "${zone}")
    string(REGEX REPLACE "^[^=]*=" "" tz "${zone}")
    add_test(NAME ${name}_${suffix} COMMAND ${command})
    set_tests_properties(${name}_${suffix} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${environment};TZ=${tz}")
    if(NOT ARG_PRIVATE_SESSION)
      set_property(TEST ${name}_${suffix} APPEND PROPERTY RESOURCE_LOCK "${name}-folders")
    endif()
  endforeach()
endfunction()

# quorvane_compile_in_batches(<target>): compiles the target's .cpp files of
# src/ in batches, each batch one translation unit that includes its files by
# their path under src/. The Qt and QCoro headers, most of a file's compile
# time, are then read once per batch instead of once per file. The batch files
# name no absolute path, so the compiler cache serves them from any clone. A
# source marked SKIP_UNITY_BUILD_INCLUSION, or with compile settings of its
# own, is compiled on its own. The batches are made once the target's folder
# has been read, so sources and properties set after this call count too.
set(QUORVANE_BATCH_SIZE 8 CACHE STRING "How many source files one batch translation unit includes")
set(QUORVANE_SOURCES_ROOT "${PROJECT_SOURCE_DIR}/src")
function(quorvane_compile_in_batches target)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL quorvane_make_batches ${target})")
  quorvane_share_headers(${target} layer)
endfunction()

function(quorvane_make_batches target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  # A source's properties belong to its folder, not to one target: a file that
  # another target of the folder compiles too stays out of the batches.
  get_property(neighbours DIRECTORY "${source_dir}" PROPERTY BUILDSYSTEM_TARGETS)
  set(shared "")
  foreach(neighbour IN LISTS neighbours)
    get_target_property(type ${neighbour} TYPE)
    if(neighbour STREQUAL target OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(neighbour_sources ${neighbour} SOURCES)
    foreach(source IN LISTS neighbour_sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE absolute)
      list(APPEND shared "${absolute}")
    endforeach()
  endforeach()
  set(batched "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$" OR source MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE absolute)
    cmake_path(IS_PREFIX QUORVANE_SOURCES_ROOT "${absolute}" NORMALIZE in_tree)
    set(alone FALSE)
    foreach(property SKIP_UNITY_BUILD_INCLUSION COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES)
      get_source_file_property(value "${absolute}" TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(alone TRUE)
      endif()
    endforeach()
    if(NOT in_tree OR alone OR absolute IN_LIST shared)
      continue()
    endif()
    list(APPEND batched "${absolute}")
  endforeach()
  list(LENGTH batched count)
  set(batches "")
  set(index 0)
  set(number 0)
  while(index LESS count)
    set(content "// Generated: one batch of ${target}'s sources.\n")
    foreach(offset RANGE 1 ${QUORVANE_BATCH_SIZE})
      if(NOT index LESS count)
        break()
      endif()
      list(GET batched ${index} absolute)
      cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY "${QUORVANE_SOURCES_ROOT}" OUTPUT_VARIABLE relative)
      string(APPEND content "#include \"${relative}\"\n")
      math(EXPR index "${index} + 1")
    endforeach()
    set(batch "${CMAKE_CURRENT_BINARY_DIR}/batches/${target}_${number}.cpp")
    file(CONFIGURE OUTPUT "${batch}" CONTENT "${content}")
    target_sources(${target} PRIVATE "${batch}")
    list(APPEND batches "${batch}")
    # Each source is still included exactly once: the warning about types of
    # an anonymous namespace in an included file is meant for headers.
    set_source_files_properties("${batch}" TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    math(EXPR number "${number} + 1")
  endwhile()
  set_property(GLOBAL PROPERTY QUORVANE_BATCHES:${target} ${number})
  set_source_files_properties(${batched} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  # What else the target compiles is generated into the build folder (a QML
  # module's compiled QML, its resources and type registrations), whose C++
  # differs from one checkout path to the next anyway: CMake's own batches
  # take it.
  get_target_property(qml_uri ${target} QT_QML_MODULE_URI)
  if(qml_uri)
    set_source_files_properties(${batches} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()


# quorvane_share_headers(<target> test|layer): the Qt (for a test also QtTest)
# and QCoro headers that nearly every file reads come precompiled. Targets of
# one kind that take the same compile definitions and options from what they
# link (the same Qt modules) share one precompiled header: the first of them
# builds it, the others reuse it. A test alone in its set reads the
# headers itself; a layer, with its batches and generated files, builds its
# own once its set has three batches or more (a header costs more than it
# saves for fewer). The sets are made once every target and its libraries are
# known, at the end of the top folder.
function(quorvane_share_headers target kind)
  get_property(targets GLOBAL PROPERTY QUORVANE_HEADER_SHARERS)
  if(NOT targets)
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\" CALL quorvane_make_header_sets)")
  endif()
  set_property(GLOBAL APPEND PROPERTY QUORVANE_HEADER_SHARERS ${target})
  set_property(GLOBAL PROPERTY QUORVANE_HEADER_KIND:${target} ${kind})
endfunction()

# The compile definitions and options that <target> takes from what it links,
# and its own options, in <out>; <out>_MODULES lists the Qt and QCoro targets
# among them. A target's own definitions (the folders and helpers a test
# finds) are left out: no Qt header reads them, so a header precompiled
# without them serves the target as well.
function(quorvane_usage_of target out)
  get_target_property(pending ${target} LINK_LIBRARIES)
  set(seen "")
  set(modules "")
  set(usage "")
  get_target_property(own ${target} COMPILE_OPTIONS)
  if(own)
    list(APPEND usage "COMPILE_OPTIONS=${own}")
  endif()
  while(pending)
    list(POP_FRONT pending library)
    if(NOT TARGET "${library}" OR library IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${library}")
    get_target_property(aliased "${library}" ALIASED_TARGET)
    if(aliased)
      list(APPEND pending "${aliased}")
      continue()
    endif()
    if(library MATCHES "^(Qt6|QCoro6)::")
      list(APPEND modules "${library}")
    endif()
    foreach(property INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
      get_target_property(value "${library}" ${property})
      if(value)
        list(APPEND usage "${value}")
      endif()
    endforeach()
    get_target_property(next "${library}" INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND pending ${next})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES usage)
  list(SORT usage)
  set(${out} "${usage}" PARENT_SCOPE)
  set(${out}_MODULES "${modules}" PARENT_SCOPE)
endfunction()

# The headers one set precompiles, from its kind and the modules it links.
function(quorvane_shared_headers kind modules out)
  set(headers <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QPointer> <QtCore/QVariant>
              <QtCore/QJsonArray> <QtCore/QJsonDocument> <QtCore/QJsonObject> <QtCore/QDir> <QtCore/QFile>
              <functional> <memory> <optional>)
  if(kind STREQUAL "test")
    list(APPEND headers <QtTest/QTest> <QtTest/QSignalSpy> <QtCore/QTemporaryDir>)
  endif()
  set(module_headers
    Qt6::Network <QtNetwork/QNetworkAccessManager> <QtNetwork/QNetworkReply>
    Qt6::Gui <QtGui/QGuiApplication>
    Qt6::Qml <QtQml/QQmlEngine>
    Qt6::Quick <QtQuick/QQuickItem> <QtQuick/QQuickWindow>
    QCoro6::Core <QCoroTask>)
  set(module "")
  foreach(entry IN LISTS module_headers)
    if(entry MATCHES "::")
      set(module "${entry}")
    elseif(module IN_LIST modules)
      list(APPEND headers "${entry}")
    endif()
  endforeach()
  set(${out} "${headers}" PARENT_SCOPE)
endfunction()

function(quorvane_make_header_sets)
  # clang, the fuzz build's compiler, takes a precompiled header only from a
  # compile line exactly like its own.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  get_property(targets GLOBAL PROPERTY QUORVANE_HEADER_SHARERS)
  set(sets "")
  foreach(target IN LISTS targets)
    get_property(kind GLOBAL PROPERTY QUORVANE_HEADER_KIND:${target})
    quorvane_usage_of(${target} usage)
    string(MD5 set "${kind};${usage}")
    if(NOT set IN_LIST sets)
      list(APPEND sets ${set})
      set(kind_${set} ${kind})
      set(modules_${set} "${usage_MODULES}")
    endif()
    # The header is built with its donor's definitions, so the donor is a
    # target without definitions of its own.
    get_target_property(own ${target} COMPILE_DEFINITIONS)
    if(own)
      list(APPEND defining_${set} ${target})
    else()
      list(APPEND members_${set} ${target})
    endif()
    get_property(batches GLOBAL PROPERTY QUORVANE_BATCHES:${target})
    math(EXPR batches_${set} "${batches_${set}} + 0${batches}")
  endforeach()
  foreach(set IN LISTS sets)
    list(APPEND members_${set} ${defining_${set}})
    list(LENGTH members_${set} count)
    if((kind_${set} STREQUAL "test" AND count LESS 2) OR (kind_${set} STREQUAL "layer" AND batches_${set} LESS 3))
      continue()
    endif()
    list(POP_FRONT members_${set} donor)
    get_target_property(own ${donor} COMPILE_DEFINITIONS)
    if(own)
      continue()
    endif()
    quorvane_shared_headers(${kind_${set}} "${modules_${set}}" headers)
    target_precompile_headers(${donor} PRIVATE ${headers})
    foreach(target IN LISTS donor members_${set})
      # The compiler cache can only tell what a precompiled header brings when
      # the preprocessed output names it (see the compiler launcher in the top
      # CMakeLists.txt).
      target_compile_options(${target} PRIVATE -fpch-preprocess)
      # A test's moc output is nearly always included by its own file, which
      # leaves the collected one empty: loading the header would cost more.
      if(kind_${set} STREQUAL "test")
        get_target_property(binary_dir ${target} BINARY_DIR)
        set_source_files_properties("${binary_dir}/${target}_autogen/mocs_compilation.cpp" TARGET_DIRECTORY ${target}
          PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
    foreach(target IN LISTS members_${set})
      target_precompile_headers(${target} REUSE_FROM ${donor})
    endforeach()
  endforeach()
endfunction()
