# Every library comes from the system (scripts/install-deps.sh installs them); nothing is vendored.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Test)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLCIPHER REQUIRED IMPORTED_TARGET sqlcipher)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
find_package(ZLIB REQUIRED)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(GSF REQUIRED IMPORTED_TARGET libgsf-1)
pkg_check_modules(MDB REQUIRED IMPORTED_TARGET libmdb)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
find_package(GTest REQUIRED)
if(LUMORA_BENCH)
    find_package(benchmark REQUIRED)
    # The anchor of the .xlsx reading benchmark.
    pkg_check_modules(ORCUS REQUIRED IMPORTED_TARGET liborcus-0.17)
endif()

# SQLCipher declares sqlite3_key only for codec builds.
add_library(lumora_sqlcipher INTERFACE)
target_link_libraries(lumora_sqlcipher INTERFACE PkgConfig::SQLCIPHER)
target_compile_definitions(lumora_sqlcipher INTERFACE SQLITE_HAS_CODEC=1)
