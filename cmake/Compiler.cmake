# Language, warning and code-generation settings that hold for every target.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

add_compile_options(-Wall -Wextra)

# A fused multiply-add rounds once where the source rounds twice, which would make visit counts
# depend on the processor.
add_compile_options(-ffp-contract=off)

# Log lines name their source file relative to the project.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)

if(NOT TYX_PORTABLE)
  include(CheckCXXCompilerFlag)
  check_cxx_compiler_flag(-march=native TYX_HAS_MARCH_NATIVE)
  if(TYX_HAS_MARCH_NATIVE)
    add_compile_options(-march=native)
  endif()
endif()

if(TYX_SANITIZERS)
  add_compile_options(-fsanitize=${TYX_SANITIZERS} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${TYX_SANITIZERS})
endif()

if(TYX_FUZZERS)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
