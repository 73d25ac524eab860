# farewise_embed_file(<target> <input file> <symbol>)
# Compiles a data file into <target> byte for byte, readable through
# `extern const unsigned char* const <symbol>_data` and `extern const std::size_t <symbol>_size`.
# The assembler's .incbin keeps large tables out of the compiler's way.
function(farewise_embed_file target input symbol)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp)
  file(WRITE ${out}.in
"#include <cstddef>
__asm__(\".section .rodata\\n\"
        \".global ${symbol}_begin\\n\"
        \".global ${symbol}_end\\n\"
        \".balign 16\\n\"
        \"${symbol}_begin:\\n\"
        \".incbin \\\"@EMBED_INPUT@\\\"\\n\"
        \"${symbol}_end:\\n\"
        \".byte 0\\n\"
        \".previous\\n\");
extern \"C\" const unsigned char ${symbol}_end[];
extern \"C\" const unsigned char ${symbol}_begin[];
extern const unsigned char* const ${symbol}_data = ${symbol}_begin;
extern const std::size_t ${symbol}_size = static_cast<std::size_t>(${symbol}_end - ${symbol}_begin);
")
  set(EMBED_INPUT ${input})
  configure_file(${out}.in ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
  set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS ${input})
endfunction()
