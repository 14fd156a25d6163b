# External libraries of the core (GUI-free: none of these pulls in Qt Widgets).
find_package(BZip2 REQUIRED)
pkg_check_modules(FQ_GSF REQUIRED IMPORTED_TARGET libgsf-1)
pkg_check_modules(FQ_ZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(FQ_POPPLER REQUIRED IMPORTED_TARGET poppler-qt6)
pkg_check_modules(FQ_MAGICK REQUIRED IMPORTED_TARGET Magick++)
pkg_check_modules(FQ_GCAB REQUIRED IMPORTED_TARGET libgcab-1.0)
pkg_check_modules(FQ_MSPACK REQUIRED IMPORTED_TARGET libmspack)
pkg_check_modules(FQ_SANE REQUIRED IMPORTED_TARGET sane-backends)
pkg_check_modules(FQ_FREEXL REQUIRED IMPORTED_TARGET freexl)
target_link_libraries(folioquell_core PUBLIC
  BZip2::BZip2 PkgConfig::FQ_GSF PkgConfig::FQ_ZIP PkgConfig::FQ_POPPLER PkgConfig::FQ_MAGICK
  PkgConfig::FQ_GCAB PkgConfig::FQ_MSPACK PkgConfig::FQ_SANE PkgConfig::FQ_FREEXL)
