# Finds the uchardet encoding detector (Debian: libuchardet-dev) and makes the imported target
# uchardet::uchardet. pkg-config gives the paths when it is there; the plain search covers a
# machine without it.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(PC_UCHARDET QUIET uchardet)
endif()
find_path(Uchardet_INCLUDE_DIR uchardet.h HINTS ${PC_UCHARDET_INCLUDE_DIRS} PATH_SUFFIXES uchardet)
find_library(Uchardet_LIBRARY uchardet HINTS ${PC_UCHARDET_LIBRARY_DIRS})
set(Uchardet_VERSION ${PC_UCHARDET_VERSION})
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Uchardet REQUIRED_VARS Uchardet_INCLUDE_DIR Uchardet_LIBRARY
  VERSION_VAR Uchardet_VERSION)
if(Uchardet_FOUND AND NOT TARGET uchardet::uchardet)
  add_library(uchardet::uchardet UNKNOWN IMPORTED)
  set_target_properties(uchardet::uchardet PROPERTIES
    IMPORTED_LOCATION "${Uchardet_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${Uchardet_INCLUDE_DIR}")
endif()
mark_as_advanced(Uchardet_INCLUDE_DIR Uchardet_LIBRARY)
