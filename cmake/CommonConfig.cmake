# Compile settings shared by every target: link farewise_common for warnings
# and sanitizers, and farewise_gbk as well for code that works on GBK text.
add_library(farewise_common INTERFACE)
target_compile_options(farewise_common INTERFACE -Wall -Wextra -Wnon-virtual-dtor)
if(FAREWISE_WERROR)
  target_compile_options(farewise_common INTERFACE -Werror)
  target_compile_definitions(farewise_common INTERFACE _GLIBCXX_ASSERTIONS)
endif()
if(FAREWISE_SANITIZE)
  target_compile_options(farewise_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(farewise_common INTERFACE -fsanitize=address,undefined)
endif()
if(FAREWISE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FAREWISE_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Every finding stops the run, so that it leaves a reproducer behind.
  target_compile_options(farewise_common INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_definitions(farewise_common INTERFACE _GLIBCXX_ASSERTIONS)
  target_link_options(farewise_common INTERFACE -fsanitize=address,undefined)
endif()
if(FAREWISE_CLANG_TIDY)
  # The checks are in .clang-tidy. clang knows no GBK execution character set;
  # the analysis never emits code, so it may read the literals as UTF-8.
  set(CMAKE_CXX_CLANG_TIDY clang-tidy --extra-arg=-fexec-charset=UTF-8)
endif()

# Text inside the program is GBK, as on the systems the program was made for:
# a literal such as "春秋航空" is already the bytes the rules compare with.
add_library(farewise_gbk INTERFACE)
if(FAREWISE_FUZZ)
  # clang has no GBK execution character set: fuzz/ compiles copies of the
  # sources whose literals are GBK already (raw literals hold the bytes as such).
  target_compile_options(farewise_gbk INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-invalid-source-encoding>)
else()
  target_compile_options(farewise_gbk INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-finput-charset=UTF-8 -fexec-charset=GBK>)
endif()
target_link_libraries(farewise_gbk INTERFACE farewise_common)

# Qt targets: no implicit conversions from narrow text, which is GBK elsewhere.
add_library(farewise_qt_common INTERFACE)
target_compile_definitions(farewise_qt_common INTERFACE
  QT_NO_CAST_FROM_ASCII QT_DISABLE_DEPRECATED_BEFORE=0x060400)
target_link_libraries(farewise_qt_common INTERFACE farewise_common)

# The version and build date every program's --version prints.
string(TIMESTAMP FAREWISE_BUILD_DATE "%Y-%m-%d" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/farewise_version.h.in ${CMAKE_BINARY_DIR}/generated/farewise_version.h @ONLY)
add_library(farewise_version INTERFACE)
target_include_directories(farewise_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
