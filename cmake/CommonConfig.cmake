# One interface target that every target of the project links: warnings,
# Qt safety defines and the optional sanitizer flags.
add_library(wexur_common INTERFACE)
target_compile_options(wexur_common INTERFACE
  -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# GCC 12 reports false -Wrestrict overlaps inside libstdc++ string
# concatenation at -O2/-O3 (GCC bug 105651).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(wexur_common INTERFACE -Wno-restrict)
endif()
if(WEXUR_WERROR)
  target_compile_options(wexur_common INTERFACE -Werror)
endif()
target_compile_definitions(wexur_common INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
  QT_NO_CAST_FROM_BYTEARRAY QT_USE_QSTRINGBUILDER)
if(WEXUR_SANITIZE)
  target_compile_options(wexur_common INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(wexur_common INTERFACE -fsanitize=address,undefined)
endif()
