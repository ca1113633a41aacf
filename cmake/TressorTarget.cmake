# One place that sets warnings, floating-point rules and sanitizers for every target,
# so that no library, test or benchmark escapes them.
function(tressor_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror=return-type
                         # Float results are specified to the bit: no fused multiply-adds.
                         -ffp-contract=off)
  if(TRESSOR_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined,float-cast-overflow
                           -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all)
  endif()
endfunction()

# A library of one layer: tressor_layer(NAME SOURCES... DEPENDS layers...)
function(tressor_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_DEPENDS})
  tressor_target(${name})
endfunction()

# A GoogleTest program run by CTest: tressor_test(NAME SOURCES... DEPENDS libs...)
function(tressor_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPENDS} GTest::gtest GTest::gtest_main)
  tressor_target(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# A text file embedded as data: tressor_embed_text(SOURCE file SYMBOL name OUTPUT file.cpp)
# writes `extern const unsigned char name[]` (the bytes and a terminating 0) and
# `extern const unsigned long nameSize` (the byte count) into OUTPUT.
function(tressor_embed_text)
  cmake_parse_arguments(E "" "SOURCE;SYMBOL;OUTPUT" "" ${ARGN})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${E_SOURCE})
  file(READ ${E_SOURCE} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  get_filename_component(name ${E_SOURCE} NAME)
  file(WRITE ${E_OUTPUT}
    "// Generated from ${name}.\n"
    "extern const unsigned char ${E_SYMBOL}[] = {${bytes} 0};\n"
    "extern const unsigned long ${E_SYMBOL}Size = sizeof(${E_SYMBOL}) - 1;\n")
endfunction()
