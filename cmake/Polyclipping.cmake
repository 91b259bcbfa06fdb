# Clipper, the polygon library behind regions (Debian's libpolyclipping-dev). Its pkg-config file
# carries no version, so none is asked for.
if(NOT TARGET PkgConfig::POLYCLIPPING)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping)
endif()
