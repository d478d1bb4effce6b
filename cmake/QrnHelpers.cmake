# Shared build settings for the project's own targets.

set(QRN_WARNINGS -Wall -Wextra -Wsuggest-override -Woverloaded-virtual -Wshadow -Wnon-virtual-dtor
    -Wswitch-enum)
if(QRN_WERROR)
  list(APPEND QRN_WARNINGS -Werror)
endif()

set(QRN_SAN_FLAGS "")
# The libraries of the worker thread and its callers, which the ThreadSanitizer build instruments.
set(QRN_TSAN_LIBRARIES qrnmain qrnalgo qrnlinux)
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
  # The sanitized test build optimises the libraries a little: the simulated instrument and the
  # algorithms run several times faster, the tests themselves stay unoptimised.
  if(QRN_SANITIZE OR (QRN_TSAN AND name IN_LIST QRN_TSAN_LIBRARIES))
    target_compile_options(${name} PRIVATE "$<$<CONFIG:Debug>:-O1;-Wno-error=maybe-uninitialized>")
  elseif(QRN_TSAN)
    # The ThreadSanitizer build checks the worker thread and its callers; the algorithm and
    # hardware libraries below them are linked in plain.
    target_compile_options(${name} PRIVATE -fno-sanitize=thread -g0)
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${A_INCLUDES})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# Test files whose own names (in their unnamed namespaces) clash with another test file's: each
# is compiled on its own rather than in a unit with others.
set(QRN_TESTS_COMPILED_ALONE
  Q3DeviceOpsTest.cpp AT89SxxTest.cpp AvrGccTest.cpp Cy7c63Test.cpp EpromEdgeTest.cpp EpromFaultShapesTest.cpp
  I8748Test.cpp McuXTest.cpp Mic87C748Test.cpp MicCntrlTest.cpp MicW78C51Test.cpp P8xCxxxTest.cpp
  PH89C51RXTest.cpp PH89CxxPTest.cpp Pic16Test.cpp Pic17Test.cpp Pic18Test.cpp PicFaultShapesTest.cpp
  Q3AvrSpiTest.cpp Q3AvrTest.cpp Q4MCU_8051Test.cpp Q4MCU_P89C51Test.cpp Ser37LVxxTest.cpp St24_25_Seq2Test.cpp
  UniversalByteModeTest.cpp mcAvrTest.cpp MB89PTest.cpp T87C5101Test.cpp Z86ExxxTest.cpp loaders_eprom_test.cpp
  gcdfhexintel_test.cpp gcdfhexmotorola_test.cpp SimGalFitterTest.cpp SimSocketStationTest.cpp
  test_e2e_deviceoptions.cpp test_e2e_oldavr.cpp test_shipped_selection.cpp P87LPC762Test.cpp PicGputilsTest.cpp
  Q3AvrTinyTest.cpp)

# qrn_add_test(name SOURCES ... LIBS ... [TEST_SUFFIX text] [SHARDS n] [COST seconds])
# A GoogleTest executable run by CTest as SHARDS tests (1 unless given), each a process running
# its share of the cases in a random order (the seed is in the output), which also checks that no
# case depends on what another left behind. TEST_SUFFIX ends the CTest names, for a second build
# of the same test sources. COST: about how long the whole binary runs, so that CTest starts the
# longest shards first.
function(qrn_add_test name)
  if(NOT QRN_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "WORKING_DIRECTORY;TEST_SUFFIX;SHARDS;COST" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  qrn_target_settings(${name})
  # The test files of a binary share their heavy headers (GoogleTest, the fixtures, the
  # simulator): compiled a few to a unit, each header is parsed once a unit. In a unit a test
  # file's fixture in an unnamed namespace looks like one declared in a header.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  if(QRN_SANITIZE)
    # The test files keep UndefinedBehaviorSanitizer's value checks (overflow, shifts, bounds,
    # enums); its pointer checks on every member access of GoogleTest's and the fixtures' code
    # (null, alignment, dynamic type), which make a test file take half as long again to compile,
    # run in the libraries only. A null pointer in a test still stops it (AddressSanitizer).
    target_compile_options(${name} PRIVATE
      -fno-sanitize=vptr,alignment,null,nonnull-attribute,returns-nonnull-attribute)
  endif()
  foreach(src IN LISTS A_SOURCES)
    get_filename_component(file ${src} NAME)
    if(file IN_LIST QRN_TESTS_COMPILED_ALONE)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(NOT A_WORKING_DIRECTORY)
    set(A_WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  if(NOT A_SHARDS)
    set(A_SHARDS 1)
  endif()
  if(NOT A_COST)
    set(A_COST 10)
  endif()
  # scripts/cases.sh runs single cases from the binaries listed here.
  set_property(GLOBAL APPEND PROPERTY QRN_TEST_BINARIES "${name}\t${A_WORKING_DIRECTORY}")
  math(EXPR last "${A_SHARDS} - 1")
  math(EXPR cost "${A_COST} / ${A_SHARDS} + 1")
  foreach(i RANGE ${last})
    set(test ${name}${A_TEST_SUFFIX})
    set(env "QT_QPA_PLATFORM=offscreen")
    if(A_SHARDS GREATER 1)
      string(APPEND test ":${i}")
      list(APPEND env "GTEST_TOTAL_SHARDS=${A_SHARDS}" "GTEST_SHARD_INDEX=${i}")
    endif()
    add_test(NAME ${test} COMMAND ${name} --gtest_shuffle WORKING_DIRECTORY ${A_WORKING_DIRECTORY})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env};${A_ENV}" COST ${cost} TIMEOUT 1800)
  endforeach()
endfunction()
