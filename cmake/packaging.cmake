# Release archives (`--target package`): the bundle (and on Windows the flat
# layout), a short install text, the licences of everything linked into the
# plug-in, and SHA256SUMS of every file, in
# Prismaloom-<version>-<os>-x86_64.tar.gz (Linux) or .zip (Windows). The
# version is the project's, set once in the root CMakeLists.txt.
if(WIN32)
  set(PL_PACKAGE_OS windows)
  set(CPACK_GENERATOR ZIP)
else()
  set(PL_PACKAGE_OS linux)
  set(CPACK_GENERATOR TGZ)
endif()

configure_file(${PROJECT_SOURCE_DIR}/packaging/INSTALL-${PL_PACKAGE_OS}.txt
  ${CMAKE_BINARY_DIR}/packaging/INSTALL.txt @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/INSTALL.txt DESTINATION .)

if(WIN32)
  install(TARGETS Prismaloom LIBRARY DESTINATION flat RUNTIME DESTINATION flat)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/Prismaloom.bundle/Contents/Resources/Library/ DESTINATION flat/Library
    FILES_MATCHING PATTERN "*.glb")
endif()

# Licences, as the Debian source trees and copyright files state them.
set(PL_SRC ${PROJECT_SOURCE_DIR}/third_party/src)
set(PL_LICENCES
  meshoptimizer ${PL_SRC}/meshoptimizer/LICENSE.md
  tinyobjloader ${PL_SRC}/tinyobjloader/LICENSE
  libepoxy ${PL_SRC}/libepoxy/COPYING
  stb /usr/share/doc/libstb-dev/copyright
  jsmn /usr/share/doc/libjsmn-dev/copyright
  gcc-runtime /usr/share/doc/gcc-12-base/copyright)
if(WIN32)
  list(APPEND PL_LICENCES
    mingw-w64-runtime /usr/share/doc/mingw-w64-common/copyright
    gcc-mingw-w64-runtime /usr/share/doc/gcc-mingw-w64-base/copyright)
endif()
while(PL_LICENCES)
  list(POP_FRONT PL_LICENCES name file)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: run tools/setup.sh")
  endif()
  configure_file(${file} ${CMAKE_BINARY_DIR}/packaging/licences/${name}.txt COPYONLY)
endwhile()
# nanosvg states its licence at the top of its header.
file(READ ${PL_SRC}/libsdl2-image/nanosvg.h PL_NANOSVG_TEXT LIMIT 1400)
string(REGEX MATCH "/\\*.*\\*/" PL_NANOSVG_LICENCE "${PL_NANOSVG_TEXT}")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/licences/nanosvg.txt "${PL_NANOSVG_LICENCE}\n")
install(DIRECTORY ${CMAKE_BINARY_DIR}/packaging/licences/ DESTINATION licences)

# Last: the sums of every file installed before it.
install(CODE [[
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  file(GLOB_RECURSE files RELATIVE "${root}" "${root}/*")
  list(REMOVE_ITEM files SHA256SUMS)
  list(SORT files)
  set(sums "")
  foreach(file ${files})
    file(SHA256 "${root}/${file}" sum)
    string(APPEND sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE "${root}/SHA256SUMS" "${sums}")
]])

set(CPACK_PACKAGE_NAME Prismaloom)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Prismaloom-${PROJECT_VERSION}-${PL_PACKAGE_OS}-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
include(CPack)
