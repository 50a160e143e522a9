# Warnings and definitions of the project's own code, whatever the sanitizer.
function(pellans_code_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(PELLANS_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH
    QT_NO_KEYWORDS
    QT_USE_QSTRINGBUILDER
    QT_STRICT_ITERATORS
  )
  if(CMAKE_UNITY_BUILD)
    # A unity build includes a folder's sources into one file, so GCC takes the file-local
    # types that one of them keeps in a coroutine frame or lambda for a header's and warns.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Compile settings shared by every target of the project's own code.
function(pellans_target_settings target)
  pellans_code_settings(${target})
  if(PELLANS_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${PELLANS_SANITIZE} -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=${PELLANS_SANITIZE})
    if(PELLANS_SANITIZE MATCHES "undefined")
      target_compile_options(${target} PRIVATE -fno-sanitize-recover=undefined)
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY PELLANS_TARGETS ${target})
endfunction()

# A source file that asks for the sanitizer or the build type (#if on __SANITIZE_ADDRESS__,
# NDEBUG, QT_NO_DEBUG, QT_DEBUG or __OPTIMIZE__) has a branch that this configuration does not
# compile, and that would first break in another one. For each target with such files, an
# object library <target>_other_form compiles them once more (never linked) with the sanitizer
# switched and the build type's side switched: without AddressSanitizer in a sanitized build
# and with it otherwise; optimised with NDEBUG and QT_NO_DEBUG in a build without NDEBUG, and
# without them otherwise. Called once, after every target is defined.
function(pellans_compile_other_forms)
  get_property(targets GLOBAL PROPERTY PELLANS_TARGETS)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  if(" ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}} " MATCHES " -DNDEBUG ")
    set(other_build_type -O0 -UNDEBUG -UQT_NO_DEBUG)
  else()
    set(other_build_type -O2 -DNDEBUG -DQT_NO_DEBUG)
  endif()
  if(PELLANS_SANITIZE)
    set(other_sanitizer "")
  else()
    set(other_sanitizer -fsanitize=address)
  endif()
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(forked "")
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.cpp$" OR source MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
      file(STRINGS ${path} branches REGEX
        "^[ \t]*#[ \t]*(if|ifdef|ifndef|elif).*(__SANITIZE_ADDRESS__|NDEBUG|QT_NO_DEBUG|QT_DEBUG|__OPTIMIZE__)")
      if(branches)
        list(APPEND forked ${path})
      endif()
    endforeach()
    if(NOT forked)
      continue()
    endif()
    add_library(${target}_other_form OBJECT ${forked})
    set_target_properties(${target}_other_form PROPERTIES UNITY_BUILD OFF)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(libraries)
      target_link_libraries(${target}_other_form PRIVATE ${libraries})
    endif()
    get_target_property(includes ${target} INCLUDE_DIRECTORIES)
    if(includes)
      target_include_directories(${target}_other_form PRIVATE ${includes})
    endif()
    pellans_code_settings(${target}_other_form)
    target_compile_options(${target}_other_form PRIVATE ${other_sanitizer} ${other_build_type})
  endforeach()
endfunction()

# Precompiles the headers most of a target's files include: Core (Qt Core and the standard
# library), Gui (with Qt Gui and Widgets), Test or GuiTest (with GoogleTest and Qt Test).
# pellans_precompile(<target> <Core|Gui|Test|GuiTest>)
function(pellans_precompile target kind)
  if(NOT PELLANS_PRECOMPILE_HEADERS)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${kind}.h)
endfunction()

# A static library made of every source file of one folder of core/ (and below).
# pellans_core_library(<name> FOLDER <folder>)
function(pellans_core_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    # A folder whose code has not arrived yet still makes a (empty) library, so that the
    # libraries can name each other from the start.
    set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${placeholder} "// nothing here yet\n")
    set(sources ${placeholder})
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${dir}/*.h)
  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  pellans_target_settings(${name})
  pellans_precompile(${name} Core)
endfunction()

# A static library of test helpers that several test programs link, built once for all of them.
# pellans_test_rig(<name> SOURCES <files...> DEPENDS <targets...>)
function(pellans_test_rig name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  pellans_target_settings(${name})
endfunction()

# A test, as add_test registers it, run through tests/testsupport/with-test-environment: in an
# environment of its own (HOME, XDG folders, TMPDIR, the offscreen platform, no desktop, display
# or session bus of the user's), whatever the terminal's. Every test of the project is
# registered here; tools/check-sources refuses add_test anywhere else in tests/. A command
# that names a target runs that target's program, as with add_test.
# pellans_add_test(NAME <name> COMMAND <command> [arguments...])
function(pellans_add_test)
  cmake_parse_arguments(ARG "" "NAME" "COMMAND" ${ARGN})
  list(POP_FRONT ARG_COMMAND program)
  if(TARGET ${program})
    set(program $<TARGET_FILE:${program}>)
  endif()
  add_test(NAME ${ARG_NAME}
    COMMAND ${PROJECT_SOURCE_DIR}/tests/testsupport/with-test-environment ${program} ${ARG_COMMAND})
endfunction()

# One GoogleTest executable made of every test file in the calling folder but those named in
# EXCLUDE (a rig's, which it links instead). GUI makes it a widget application (offscreen
# unless the test sets up a display of its own).
# pellans_test(<name> [GUI] DEPENDS <targets...> [EXCLUDE <files...>]
#              [PROPERTIES <ctest properties...>])
function(pellans_test name)
  cmake_parse_arguments(ARG "GUI" "" "DEPENDS;EXCLUDE;PROPERTIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_executable(${name} ${sources})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE pellans_testmain_gui ${ARG_DEPENDS})
    pellans_precompile(${name} GuiTest)
  else()
    target_link_libraries(${name} PRIVATE pellans_testmain ${ARG_DEPENDS})
    pellans_precompile(${name} Test)
  endif()
  pellans_target_settings(${name})
  # One ctest entry runs every case of the program in one process: starting a sanitized Qt
  # process for each of two thousand cases cost twenty times the CPU of the cases themselves.
  # A failing case still prints its name and row in the program's output.
  pellans_add_test(NAME ${name} COMMAND ${name})
  if(ARG_PROPERTIES)
    set_tests_properties(${name} PROPERTIES ${ARG_PROPERTIES})
  endif()
endfunction()
