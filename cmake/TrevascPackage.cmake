# The Debian package of the suite: `cpack -G DEB` in a build folder makes
# trevasc_VERSION_ARCH.deb from what `cmake --install` installs (the programs,
# their manual pages and bash completions, the example), under /usr.  Its
# dependencies are found by dpkg-shlibdeps from the libraries the programs
# link, so that `apt-get install ./trevasc_*.deb` resolves them.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        PATTERN "out" EXCLUDE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trevasc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "trevasc developers")
set(CPACK_PACKAGE_CONTACT "trevasc developers <trevasc@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "homozygosity mapping of recessive disease genes")
set(CPACK_PACKAGE_DESCRIPTION
    "Finds the chromosomal region that holds a recessive disease gene from the runs of
homozygous SNPs that affected patients share: trevasc (the analysis of a patient pool and
a control pool), pellun (a sweep of RHS cutoffs), trevasc-import (VCF, BCF and PLINK
genotypes into their inputs) and trevasc-sim (synthetic cohorts).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion, ghostscript")
include(CPack)
