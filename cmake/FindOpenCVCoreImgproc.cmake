# Debian's libopencv-core-dev and libopencv-imgproc-dev ship neither a CMake package nor a
# pkg-config file; find the headers and the two libraries ourselves.
find_path(OpenCVCoreImgproc_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
find_library(OpenCVCoreImgproc_CORE_LIB opencv_core)
find_library(OpenCVCoreImgproc_IMGPROC_LIB opencv_imgproc)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCVCoreImgproc REQUIRED_VARS
  OpenCVCoreImgproc_INCLUDE_DIR OpenCVCoreImgproc_CORE_LIB OpenCVCoreImgproc_IMGPROC_LIB)
if(OpenCVCoreImgproc_FOUND AND NOT TARGET opencv::core_imgproc)
  add_library(opencv::core_imgproc INTERFACE IMPORTED)
  set_target_properties(opencv::core_imgproc PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${OpenCVCoreImgproc_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${OpenCVCoreImgproc_IMGPROC_LIB};${OpenCVCoreImgproc_CORE_LIB}")
endif()
