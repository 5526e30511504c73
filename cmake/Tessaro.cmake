# Helpers shared by every area: one static library per area, one test program per area.

set(TESSARO_WARNINGS -Wall -Wextra)

# tessaro_area(<target> [DEPS <targets...>])
# Builds every .cpp/.h below the calling directory (subfolders included, unless they hold
# their own CMakeLists.txt) into a static library. Headers are included as "area/file.h"
# relative to src/.
function(tessaro_area target)
  cmake_parse_arguments(ARG "" "" "DEPS;SKIP_DIRS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  # A subfolder with its own CMakeLists.txt is its own area.
  file(GLOB_RECURSE _sublists CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(_list IN LISTS _sublists)
    get_filename_component(_subdir "${_list}" DIRECTORY)
    list(FILTER _sources EXCLUDE REGEX "^${_subdir}/")
  endforeach()
  add_library(${target} STATIC ${_sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_compile_options(${target} PRIVATE ${TESSARO_WARNINGS})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY TESSARO_LIBRARIES ${target})
endfunction()

# The bound of each case of a test program, in seconds: a guard against a hang, not a measure, so
# that a case that hangs fails by its name and the run goes on. The slowest cases (a window's
# restores over damaged files) take 40 s beside every core busy; CTest's own default is 1500 s.
set(TESSARO_TEST_TIMEOUT_S 300)

# tessaro_test(<target> [WIDGETS] [SERIAL] [LIBS <targets...>] [LABELS <labels...>])
# One GoogleTest program from every .cpp in the calling directory. Engine tests run under a
# QCoreApplication; WIDGETS tests under a QApplication on the offscreen platform. SERIAL: the
# program's cases never run at the same time as each other (they share a folder beside the
# program), though they still run beside other programs' cases. Each case is bounded by
# TESSARO_TEST_TIMEOUT_S.
function(tessaro_test target)
  cmake_parse_arguments(ARG "WIDGETS;SERIAL" "" "LIBS;LABELS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(ARG_WIDGETS)
    # A widget program run under a window manager checks first that one manages the display.
    set(_main "${PROJECT_SOURCE_DIR}/tests/common/gtest_main_widgets.cpp"
              "${PROJECT_SOURCE_DIR}/tests/common/window_manager_present.cpp")
    set(_label widgets)
  else()
    set(_main "${PROJECT_SOURCE_DIR}/tests/common/gtest_main_core.cpp")
    set(_label engine)
  endif()
  add_executable(${target} ${_sources} ${_main})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/src")
  target_compile_options(${target} PRIVATE ${TESSARO_WARNINGS})
  target_compile_definitions(${target} PRIVATE
    TESSARO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    TESSARO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} tessaro_test_support GTest::gtest GTest::gmock Qt6::Core Qt6::Test)
  if(ARG_WIDGETS)
    # xcb: under a window manager the tests ask it for the keyboard as the trader's click does.
    target_link_libraries(${target} PRIVATE Qt6::Widgets xcb)
  endif()
  set(_lock)
  if(ARG_SERIAL)
    set(_lock RESOURCE_LOCK "${target}_program_folder")
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${_label};${ARG_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${TESSARO_TEST_TIMEOUT_S}
               ${_lock}
    DISCOVERY_TIMEOUT 60)
endfunction()

# tessaro_window_manager_test(<name> <target> FILTER <gtest patterns...> [TIMEOUT <s>] [SCREEN <WxHxD>]
#                             [TITLE_POINTS <n>]):
# the tests of `target` the patterns select, run on xcb as on a trader's desktop, where a window
# manager gives each new window the keyboard: a virtual X server of their own (one at a time, the
# other X tests' lock), openbox started on it by tests/scripts/under_window_manager.sh, which runs
# the tests once it manages windows and ends it after. The test program checks first that a window
# manager really manages the display (tests/common/window_manager_present.cpp). Label wm; the same
# tests keep their bare runs. TITLE_POINTS gives the window manager's titles a font of that size, so
# it draws a taller title bar than a program takes it to draw before it has framed a window.
function(tessaro_window_manager_test name target)
  cmake_parse_arguments(ARG "" "TIMEOUT;SCREEN;TITLE_POINTS" "FILTER" ${ARGN})
  if(NOT ARG_FILTER)
    message(FATAL_ERROR "tessaro_window_manager_test(${name}): FILTER names no tests")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT ARG_SCREEN)
    set(ARG_SCREEN 1366x768x24)
  endif()
  list(JOIN ARG_FILTER ":" _filter)
  add_test(NAME ${name}
           COMMAND xvfb-run -a -s "-screen 0 ${ARG_SCREEN} -noreset"
                   env "WINDOW_MANAGER_TITLE_POINTS=${ARG_TITLE_POINTS}"
                   bash "${PROJECT_SOURCE_DIR}/tests/scripts/under_window_manager.sh"
                   env QT_QPA_PLATFORM=xcb $<TARGET_FILE:${target}> --gtest_filter=${_filter})
  set_tests_properties(${name} PROPERTIES LABELS wm TIMEOUT ${ARG_TIMEOUT} RESOURCE_LOCK xvfb_display)
endfunction()

# tessaro_benchmark(<target> [LIBS <targets...>]): a Google Benchmark program from the listed sources.
function(tessaro_benchmark target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${TESSARO_WARNINGS})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/bench")
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# tessaro_logo_beside(<target>): the chart watermark's picture, logo1.ico, beside the target's
# executable (the chart reads it from the program folder).
function(tessaro_logo_beside target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${PROJECT_SOURCE_DIR}/resources/logo1.ico"
            "$<TARGET_FILE_DIR:${target}>/logo1.ico"
    VERBATIM)
endfunction()

# tessaro_pictures_beside(<target>): the chart-type buttons' pictures, pictures/icon1.png and
# icon2.png, beside the target's executable (the window reads them from the program folder), as the
# program has them (tools/gen_pictures draws them).
function(tessaro_pictures_beside target)
  add_dependencies(${target} tessaro_pictures)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${TESSARO_APP_BUILD_DIR}/pictures"
            "$<TARGET_FILE_DIR:${target}>/pictures"
    VERBATIM)
endfunction()
