# Shared build settings for the project's own targets.

set(QRN_WARNINGS -Wall -Wextra -Wsuggest-override -Woverloaded-virtual -Wshadow -Wnon-virtual-dtor
    -Wswitch-enum)
if(QRN_WERROR)
  list(APPEND QRN_WARNINGS -Werror)
endif()

set(QRN_SAN_FLAGS "")
if(QRN_SANITIZE)
  set(QRN_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(QRN_TSAN)
  set(QRN_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(QRN_FUZZ)
  # Instrument every library, not only the fuzz programs, so libFuzzer sees their coverage.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(QRN_SAN_FLAGS)
  add_compile_options(${QRN_SAN_FLAGS})
  add_link_options(${QRN_SAN_FLAGS})
endif()

# The libraries call their own functions directly rather than through the symbol table (no
# library function is replaced from outside): calls inside the link layer inline.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-fno-semantic-interposition>)
endif()

# Apply warnings to one of our targets.
function(qrn_target_settings target)
  target_compile_options(${target} PRIVATE ${QRN_WARNINGS})
endfunction()

# qrn_add_library(name SOURCES ... [LIBS ...] [PUBLIC_INCLUDE dir])
# A shared library with our warnings; the folder is its public include root.
function(qrn_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  qrn_target_settings(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${A_INCLUDES})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# qrn_add_test(name SOURCES ... LIBS ... [TEST_SUFFIX text] [SHUFFLED])
# A GoogleTest executable whose cases are listed to CTest one by one (their names ending in
# TEST_SUFFIX, for a second build of the same test sources). SHUFFLED: one CTest test instead,
# every case in one process in a random order (the seed is in the output), which also checks
# that no case depends on what another left behind.
function(qrn_add_test name)
  if(NOT QRN_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "SHUFFLED" "WORKING_DIRECTORY;TEST_SUFFIX" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  qrn_target_settings(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(NOT A_WORKING_DIRECTORY)
    set(A_WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  if(A_SHUFFLED)
    add_test(NAME ${name} COMMAND ${name} --gtest_shuffle WORKING_DIRECTORY ${A_WORKING_DIRECTORY})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${A_ENV}")
    return()
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${A_WORKING_DIRECTORY}
    TEST_SUFFIX "${A_TEST_SUFFIX}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${A_ENV}")
endfunction()
