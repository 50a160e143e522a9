# Compile settings shared by every target of the project's own code.
function(pellans_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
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
  if(PELLANS_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${PELLANS_SANITIZE} -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=${PELLANS_SANITIZE})
    if(PELLANS_SANITIZE MATCHES "undefined")
      target_compile_options(${target} PRIVATE -fno-sanitize-recover=undefined)
    endif()
  endif()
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
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${ARG_PROPERTIES})
endfunction()
