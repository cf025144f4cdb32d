# One interface target carries the language standard, warnings and Qt's safety defines.
add_library(skelvane_common INTERFACE)
target_compile_features(skelvane_common INTERFACE cxx_std_20)
target_compile_definitions(skelvane_common INTERFACE SKELVANE_VERSION="${PROJECT_VERSION}")
target_compile_options(skelvane_common INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
    -Wformat=2 -Wimplicit-fallthrough)
if(SKELVANE_WERROR)
    target_compile_options(skelvane_common INTERFACE -Werror)
endif()
target_compile_definitions(skelvane_common INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS)
if(SKELVANE_SANITIZE)
    target_compile_options(skelvane_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    target_link_options(skelvane_common INTERFACE -fsanitize=address,undefined)
endif()
