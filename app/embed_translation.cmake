# Writes the bytes of a compiled translation (INPUT) as a C++ array (OUTPUT) for translations.cpp:
# cmake -DINPUT=zazav_en.qm -DOUTPUT=zazav_en_qm.cpp -P embed_translation.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}"
  "// Made from ${INPUT} when the program is built.\n"
  "#include <cstddef>\n\n"
  "namespace zazav {\n"
  "extern const unsigned char kEnglishTranslation[] = {\n${bytes}\n};\n"
  "extern const std::size_t kEnglishTranslationSize = ${size};\n"
  "}  // namespace zazav\n")
