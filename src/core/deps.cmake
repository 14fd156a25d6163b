# External libraries of the core (GUI-free: none of these pulls in Qt Widgets).
find_package(BZip2 REQUIRED)
pkg_check_modules(FQ_GSF REQUIRED IMPORTED_TARGET libgsf-1)
pkg_check_modules(FQ_ZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(FQ_POPPLER REQUIRED IMPORTED_TARGET poppler-qt6)
# Poppler's C++ binding: the text of a PDF in reading order, as pdftotext writes it.
pkg_check_modules(FQ_POPPLER_CPP REQUIRED IMPORTED_TARGET poppler-cpp)
pkg_check_modules(FQ_MAGICK REQUIRED IMPORTED_TARGET Magick++)
# libdeflate compresses the data blocks of backup cabinets.
pkg_check_modules(FQ_DEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(FQ_MSPACK REQUIRED IMPORTED_TARGET libmspack)
pkg_check_modules(FQ_SANE REQUIRED IMPORTED_TARGET sane-backends)
pkg_check_modules(FQ_TESSERACT REQUIRED IMPORTED_TARGET tesseract)
# Leptonica, Tesseract's image library: called directly only to keep its messages off the terminal.
pkg_check_modules(FQ_LEPT REQUIRED IMPORTED_TARGET lept)
pkg_check_modules(FQ_FREEXL REQUIRED IMPORTED_TARGET freexl)
# OpenMP's runtime, which Tesseract uses: called to keep Tesseract's regions on the recognising thread.
# Its header comes with the compiler; only the runtime is linked, the core is not compiled for OpenMP.
find_package(OpenMP REQUIRED COMPONENTS CXX)
target_link_libraries(folioquell_core PRIVATE $<LINK_ONLY:OpenMP::OpenMP_CXX>)
target_link_libraries(folioquell_core PUBLIC
  BZip2::BZip2 PkgConfig::FQ_GSF PkgConfig::FQ_ZIP PkgConfig::FQ_POPPLER PkgConfig::FQ_POPPLER_CPP
  PkgConfig::FQ_MAGICK PkgConfig::FQ_DEFLATE PkgConfig::FQ_MSPACK PkgConfig::FQ_SANE PkgConfig::FQ_TESSERACT
  PkgConfig::FQ_LEPT PkgConfig::FQ_FREEXL)
# SQLite's own interface, for the online backup of an open local database.
find_package(SQLite3 REQUIRED)
target_link_libraries(folioquell_core PUBLIC SQLite::SQLite3)
# OpenSSL's libcrypto for SHA-256 digests of whole databases (hardware-accelerated).
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(folioquell_core PUBLIC OpenSSL::Crypto)
# Passwords of server connections go to the system keyring (Secret Service over D-Bus).
find_package(Qt6 REQUIRED COMPONENTS DBus)
find_package(Qt6Keychain REQUIRED)
target_link_libraries(folioquell_core PUBLIC Qt6::DBus Qt6Keychain::Qt6Keychain)
# Libraries without a call that reports their version: the About box names the version the build found.
target_compile_definitions(folioquell_core PRIVATE
  FOLIOQUELL_SANE_VERSION="${FQ_SANE_VERSION}"
  FOLIOQUELL_MSPACK_VERSION="${FQ_MSPACK_VERSION}"
  FOLIOQUELL_QTKEYCHAIN_VERSION="${Qt6Keychain_VERSION}")
