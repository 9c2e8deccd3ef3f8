# The release: each program tagged with its SAUCE record as the last step of
# its build, a stripped and tagged copy of it for installing, its man page
# compressed, and the Debian package of both.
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
  set(record ${texts} --date ${TAG_DATE} --data-type 1 --file-type 1 --tinfo1 80 --tinfo2 25)
  # The copy that is installed: stripped first (which cuts off any trailer
  # with the symbols), then tagged; nothing may strip it after that.
  set(stripped $<TARGET_FILE_DIR:${target}>/stripped/$<TARGET_FILE_NAME:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND $<TARGET_FILE:sauce> write $<TARGET_FILE:${target}> ${record}
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/stripped
    COMMAND ${CMAKE_STRIP} --strip-unneeded --remove-section=.comment --remove-section=.note
            -o ${stripped} $<TARGET_FILE:${target}>
    COMMAND $<TARGET_FILE:sauce> write ${stripped} ${record}
    COMMENT "Tagging ${target} with its SAUCE record, and its stripped copy"
    VERBATIM)
  add_dependencies(${target} sauce)
endfunction()

# release_man_page(page section): installs docs/man/<page>.<section>
# compressed, as Debian keeps man pages.
function(release_man_page page section)
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${page}.${section})
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.${section}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "gzip -9nc '${source}' > '${compressed}'"
    DEPENDS ${source}
    COMMENT "Compressing the man page ${page}(${section})"
    VERBATIM)
  add_custom_target(man_${page} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

# Installs the programs that this build has, each with its man page, and
# the package's copyright and changelog. The programs go to games/, as the
# games section keeps them.
function(release_install_programs)
  foreach(program zolty tormex)
    if(TARGET ${program})
      install(PROGRAMS $<TARGET_FILE_DIR:${program}>/stripped/$<TARGET_FILE_NAME:${program}>
              DESTINATION games)
      release_man_page(${program} 6)
    endif()
  endforeach()
  if(TARGET zolty OR TARGET tormex)
    set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})
    set(changelog ${CMAKE_BINARY_DIR}/debian/changelog.gz)
    add_custom_command(OUTPUT ${changelog}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
      COMMAND sh -c "gzip -9nc '${CMAKE_SOURCE_DIR}/cmake/debian/changelog' > '${changelog}'"
      DEPENDS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog
      VERBATIM)
    add_custom_target(debian_changelog ALL DEPENDS ${changelog})
    install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${changelog} DESTINATION ${doc})
    if(EXISTS ${CMAKE_SOURCE_DIR}/cmake/debian/lintian-overrides)
      install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/lintian-overrides
              DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
              RENAME ${CPACK_PACKAGE_NAME})
    endif()
  endif()
endfunction()
cmake_language(DEFER CALL release_install_programs)

# The Debian package of both programs, and of the door that serves zolty over ssh.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zolty-tormex)
set(CPACK_PACKAGE_VENDOR KoVAX)
set(CPACK_PACKAGE_CONTACT "KoVAX <kovax@kovax.example>")
# MIT; the package carries the licence in its copyright file, as Debian keeps it.
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Zolty's magical request machine and the Tormex application generator")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Two full-screen 80x25 text-mode programs of the PC, run in a Linux terminal.\nzolty asks for an ASCII-art request and writes it to zolty.req; tormex fills\nin an application form and writes it to tormex.app.\n.\nzolty-door serves zolty to callers of an SSH server of its own (ssh -t -p\n2222 zolty@host): each caller's finished request is kept in a spool and,\nwhere an address is set, mailed to the artist through the system's mail\nsystem.\nzolty-spool lists, shows, mails again and marks done the requests of the\nspool.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Shared library dependencies come from dpkg-shlibdeps (package dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# termpaint and tinfo are opened with dlopen, so dpkg-shlibdeps does not see
# them: the dependencies their shlibs files give are named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libtermpaint0a (>= 0.3.0), libtinfo6 (>= 6)")
# The sound card's library is opened only at the first sound, so not a dependency.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2")
# The door is served by OpenSSH and mails through the sendmail interface.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "openssh-server, default-mta | mail-transport-agent")
# CPack's strip would cut the SAUCE records off: the programs come stripped
# and tagged. The script before packaging compresses any man page and strips
# any program that another install rule left as it was, never a tagged one.
set(CPACK_STRIP_FILES OFF)
# The door's server settings are the administrator's once installed.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/cmake/debian/conffiles)
set(CPACK_RELEASE_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/debian/finish_staging.cmake)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/\\\\.git/")
include(CPack)
