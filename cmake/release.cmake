# The release: each program tagged with its SAUCE record as the last step of
# its build, installed with its man page, and packaged for Debian.
#
# Included before the program folders, so that their CMakeLists can call
# sauce_tag; the install rules are set up once every folder has been read.

include(GNUInstallDirs)

# sauce_tag(target TITLE title AUTHOR author GROUP group DATE CCYYMMDD)
# Ends the built program file with a 1Ah byte and a SAUCE record of a
# character file of 80 columns and 25 lines; FileSize is the program's size
# without those 129 bytes. Relinking and tagging again replaces the record.
function(sauce_tag target)
  cmake_parse_arguments(PARSE_ARGV 1 TAG "" "TITLE;AUTHOR;GROUP;DATE" "")
  if(TAG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sauce_tag(${target}): unknown arguments ${TAG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TAG_DATE)
    message(FATAL_ERROR "sauce_tag(${target}) needs a DATE (CCYYMMDD)")
  endif()
  set(texts)
  foreach(field TITLE AUTHOR GROUP)
    if(NOT "${TAG_${field}}" STREQUAL "")
      string(TOLOWER ${field} option)
      list(APPEND texts --${option} "${TAG_${field}}")
    endif()
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND $<TARGET_FILE:sauce> write $<TARGET_FILE:${target}> ${texts} --date ${TAG_DATE}
            --data-type 1 --file-type 1 --tinfo1 80 --tinfo2 25
    COMMENT "Tagging ${target} with its SAUCE record"
    VERBATIM)
  add_dependencies(${target} sauce)
endfunction()

# Installs the programs that this build has, each with its man page. The
# program files are copied as they are: nothing strips them, so their SAUCE
# records stay (a strip would cut the trailer off).
function(release_install_programs)
  foreach(program zolty tormex)
    if(TARGET ${program})
      install(PROGRAMS $<TARGET_FILE:${program}> DESTINATION ${CMAKE_INSTALL_BINDIR})
      install(FILES ${CMAKE_SOURCE_DIR}/docs/man/${program}.6
              DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL release_install_programs)

# The Debian package of both programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zolty-tormex)
set(CPACK_PACKAGE_VENDOR KoVAX)
set(CPACK_PACKAGE_CONTACT "KoVAX <kovax@kovax.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Zolty's magical request machine and the Tormex application generator")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Two full-screen 80x25 text-mode programs of the PC, run in a Linux terminal.\nzolty asks for an ASCII-art request and writes it to zolty.req; tormex fills\nin an application form and writes it to tormex.app.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Shared library dependencies come from dpkg-shlibdeps (package dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The sound card's library is opened only at the first sound, so not a dependency.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2")
# Stripping would cut the SAUCE trailer off the programs.
set(CPACK_STRIP_FILES OFF)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/\\\\.git/")
include(CPack)
