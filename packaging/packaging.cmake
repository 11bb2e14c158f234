# How the programs are installed: the install rules of both builds, then the
# Windows installer and portable zip, or the Linux .desktop entry and DEB.
include(GNUInstallDirs)

foreach(program corrige-cfdi DodeZededo2018)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

if(WIN32)
  find_program(WIXL wixl)
  if(NOT WIXL)
    message(FATAL_ERROR "wixl not found: the MSI is built with it; install Debian's package wixl "
                        "(scripts/cross-build.sh does)")
  endif()

  # The UpgradeCode never changes: a later version finds the installed one by
  # it and replaces it. The ProductCode is derived from it and the version, so
  # a rebuild of one version is the same product and a new version another.
  set(DZ_UPGRADE_CODE 20A83624-B1E5-4879-9A6D-BEA5B1BF255F)
  string(UUID DZ_PRODUCT_CODE NAMESPACE ${DZ_UPGRADE_CODE} NAME "DodeZededo2018 ${PROJECT_VERSION} x64"
         TYPE SHA1 UPPER)

  set(dz_package_name DodeZededo2018-${PROJECT_VERSION}-x64)
  set(dz_msi ${CMAKE_BINARY_DIR}/${dz_package_name}.msi)
  set(dz_zip ${CMAKE_BINARY_DIR}/${dz_package_name}.zip)
  set(dz_wxs ${CMAKE_CURRENT_LIST_DIR}/DodeZededo2018.wxs)
  # Both programs side by side: wixl takes its sources by names relative to
  # where it runs, and the zip holds them without folders. They ship
  # stripped (a twentieth of the size, and no build paths in debug
  # information); the build's own copies keep theirs for debugging.
  set(dz_stage ${CMAKE_BINARY_DIR}/package-files)
  file(MAKE_DIRECTORY ${dz_stage})
  if(NOT CMAKE_STRIP)
    message(FATAL_ERROR "no strip for the Windows programs (MinGW-w64's binutils)")
  endif()

  add_custom_command(
    OUTPUT ${dz_msi} ${dz_zip}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:DodeZededo2018> $<TARGET_FILE:corrige-cfdi> ${dz_stage}
    COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE_NAME:DodeZededo2018> $<TARGET_FILE_NAME:corrige-cfdi>
    COMMAND ${WIXL} --arch x64 --output ${dz_msi}
            --define Version=${PROJECT_VERSION}
            --define ProductCode=${DZ_PRODUCT_CODE}
            --define UpgradeCode=${DZ_UPGRADE_CODE}
            --define WindowExe=$<TARGET_FILE_NAME:DodeZededo2018>
            --define CompanionExe=$<TARGET_FILE_NAME:corrige-cfdi>
            ${dz_wxs}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${dz_zip}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${dz_zip} --format=zip
            $<TARGET_FILE_NAME:DodeZededo2018> $<TARGET_FILE_NAME:corrige-cfdi>
    WORKING_DIRECTORY ${dz_stage}
    DEPENDS DodeZededo2018 corrige-cfdi ${dz_wxs}
    COMMENT "Packaging ${dz_package_name}.msi and .zip"
    VERBATIM
  )
  add_custom_target(installers ALL DEPENDS ${dz_msi} ${dz_zip})
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  if(TARGET DodeZededo2018)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/dodezededo2018.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  endif()

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME dodezededo2018)
  set(CPACK_PACKAGE_VENDOR Velmor)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "repairs the stamps of a folder of CFDI invoices")
  set(CPACK_PACKAGE_DESCRIPTION "The window DodeZededo2018 and the command corrige-cfdi check every
invoice of a folder, insert the xsi:schemaLocation that a TimbreFiscalDigital
1.1 stamp lacks, and report every file they cannot repair.")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velmor <soporte@velmor.invalid>")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # dpkg-shlibdeps (Debian's dpkg-dev) names the libraries the programs link,
  # Qt's among them, as the package's dependencies.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Qt's own texts in the window (its dialogs' buttons) in Spanish; English without.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
endif()
