# Third-party libraries that Debian does not package the way we need them. scripts/setup
# installs them into a cache folder and writes their prefixes into deps.cmake, which the build
# is configured with (-C). Each becomes an imported target here.

set(QUORVIN_ORT_ROOT "" CACHE PATH "ONNX Runtime prefix (include/, lib/)")
set(QUORVIN_WHISPER_ROOT "" CACHE PATH "whisper.cpp install prefix")
set(QUORVIN_MODELS_DIR "" CACHE PATH "model folders to lay out beside the program")

foreach(v QUORVIN_ORT_ROOT QUORVIN_WHISPER_ROOT QUORVIN_MODELS_DIR)
  if(NOT EXISTS "${${v}}")
    message(FATAL_ERROR "${v} is not set or missing: run scripts/setup and configure with -C <its deps.cmake>")
  endif()
endforeach()

# ONNX Runtime: headers and one shared library, no CMake package of its own.
add_library(onnxruntime::onnxruntime SHARED IMPORTED GLOBAL)
set_target_properties(onnxruntime::onnxruntime PROPERTIES
  IMPORTED_LOCATION "${QUORVIN_ORT_ROOT}/lib/libonnxruntime.so.1"
  IMPORTED_SONAME "libonnxruntime.so.1"
  INTERFACE_INCLUDE_DIRECTORIES "${QUORVIN_ORT_ROOT}/include")

# whisper.cpp with its ggml libraries, built natively by the setup.
add_library(whisper::whisper SHARED IMPORTED GLOBAL)
find_library(QUORVIN_WHISPER_LIB whisper PATHS "${QUORVIN_WHISPER_ROOT}/lib" NO_DEFAULT_PATH REQUIRED)
set_target_properties(whisper::whisper PROPERTIES
  IMPORTED_LOCATION "${QUORVIN_WHISPER_LIB}"
  INTERFACE_INCLUDE_DIRECTORIES "${QUORVIN_WHISPER_ROOT}/include")
set(CMAKE_BUILD_RPATH "${QUORVIN_ORT_ROOT}/lib;${QUORVIN_WHISPER_ROOT}/lib")

find_package(OpenCVCoreImgproc REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
pkg_check_modules(OPENCC REQUIRED IMPORTED_TARGET opencc)

# The system keyring (Secret Service or KWallet over D-Bus) keeps the account token; Debian's
# qtkeychain-qt6-dev. D-Bus itself is asked first whether a keyring is there at all.
find_package(Qt6 REQUIRED COMPONENTS DBus)
find_package(Qt6Keychain REQUIRED)
